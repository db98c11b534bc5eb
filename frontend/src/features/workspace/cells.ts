// The grid's cells: a flat list of texts, row by row, as the inspector typed
// them. Pure helpers for reading them as numbers and for pasting blocks.
import { readNumber } from "../../lib/read-number";

/** What a cell holds: nothing, a number, or a text that is not a number. */
export type CellValue = number | "empty" | "invalid";

/** Trims the text, reads the first "," as the decimal point, and reads a finite number. */
export function parseCell(text: string): CellValue {
  if (text.trim() === "") {
    return "empty";
  }
  return readNumber(text) ?? "invalid";
}

/** The rows a flat list of cells makes with the given number of columns. */
export function rowCount(cells: readonly string[], cols: number): number {
  return Math.ceil(cells.length / cols);
}

/** Rows holding at least one non-empty cell. */
export function rowsWithData(cells: readonly string[], cols: number): number {
  let n = 0;
  for (let r = 0; r * cols < cells.length; r++) {
    for (let c = 0; c < cols; c++) {
      if ((cells[r * cols + c] ?? "").trim() !== "") {
        n++;
        break;
      }
    }
  }
  return n;
}

/** `rows` rows of empty cells. */
export function emptyCells(rows: number, cols: number): string[] {
  return new Array<string>(rows * cols).fill("");
}

/** The cells padded with empty texts to whole rows, at least one row. */
export function padToRows(cells: readonly string[], cols: number): string[] {
  const rows = Math.max(1, rowCount(cells, cols));
  const out = cells.slice();
  while (out.length < rows * cols) {
    out.push("");
  }
  return out;
}

/** The cells with an empty row inserted before `row`. */
export function insertRow(cells: readonly string[], cols: number, row: number): string[] {
  const at = Math.min(row, rowCount(cells, cols)) * cols;
  return [...cells.slice(0, at), ...emptyCells(1, cols), ...cells.slice(at)];
}

/** The cells without the row `row`; one empty row stays when it was the only one. */
export function deleteRow(cells: readonly string[], cols: number, row: number): string[] {
  const out = [...cells.slice(0, row * cols), ...cells.slice((row + 1) * cols)];
  return out.length === 0 ? emptyCells(1, cols) : out;
}

/** A cell holding a text that is not a number: its row (from 1) and the text. */
export interface BadCell {
  row: number;
  text: string;
}

/** The first `limit` marked cells that are not numbers, and how many there are in all. */
export function badCells(
  cells: readonly string[],
  cols: number,
  marked: { has: (i: number) => boolean },
  limit: number,
): { first: BadCell[]; total: number } {
  const first: BadCell[] = [];
  let total = 0;
  for (let i = 0; i < cells.length; i++) {
    const text = cells[i] ?? "";
    if (text !== "" && marked.has(i) && parseCell(text) === "invalid") {
      total++;
      if (first.length < limit) {
        first.push({ row: Math.floor(i / cols) + 1, text: text.trim() });
      }
    }
  }
  return { first, total };
}

const HAS_VALUE = /[^\s]/;

/**
 * The most values the grid holds. The program takes at most 8 MiB of JSON
 * per request: a larger grid could be neither computed nor kept as a draft.
 */
export const MAX_CELLS = 500_000;

/**
 * Splits clipboard text into lines (CR LF or LF) and each line at tabs,
 * trims the values and drops lines with no value. At most `maxCols` values
 * of a line are kept (the grid ignores the rest: a line of a million values
 * must not become a million texts), and at most `maxLines` lines.
 */
export function splitPaste(text: string, maxCols: number, maxLines = Number.POSITIVE_INFINITY): string[][] {
  const block: string[][] = [];
  // Line by line, so that a huge paste beyond the limit is never split whole.
  for (let start = 0; start <= text.length && block.length < maxLines;) {
    let end = text.indexOf("\n", start);
    if (end < 0) {
      end = text.length;
    }
    const line = text.slice(start, end > start && text.charCodeAt(end - 1) === 13 ? end - 1 : end);
    start = end + 1;
    if (HAS_VALUE.test(line)) {
      block.push(line.split("\t", maxCols).map((v) => v.trim()));
    }
  }
  return block;
}

/** A block of cells: rows [row, row + rows), columns [col, col + cols). */
export interface CellBlock {
  row: number;
  col: number;
  rows: number;
  cols: number;
}

export interface Pasted {
  cells: string[];
  /** Where the block was written. */
  block: CellBlock;
}

/**
 * Writes the block from (row, col) on; values beyond the last column are
 * ignored; the grid grows by whole rows to hold the block.
 */
export function applyPaste(
  cells: readonly string[],
  cols: number,
  row: number,
  col: number,
  block: string[][],
): Pasted {
  const rows = Math.max(rowCount(cells, cols), row + block.length);
  const out = cells.slice();
  const old = out.length;
  out.length = rows * cols;
  out.fill("", old);
  let width = 0;
  for (let i = 0; i < block.length; i++) {
    const line = block[i] ?? [];
    const n = Math.min(line.length, cols - col);
    const base = (row + i) * cols + col;
    for (let j = 0; j < n; j++) {
      out[base + j] = line[j] ?? "";
    }
    if (n > width) width = n;
  }
  return { cells: out, block: { row, col, rows: block.length, cols: width } };
}

/**
 * Cells left once or filled by paste (an invalid text there is marked). A
 * paste is kept as one block, so that marking a million pasted cells costs
 * nothing; changed in place, read by the grid for the rows it draws.
 */
export class TouchedCells {
  private singles = new Set<number>();
  private blocks: CellBlock[] = [];

  constructor(private readonly cols: number) {}

  has(i: number): boolean {
    if (this.singles.has(i)) {
      return true;
    }
    const r = Math.floor(i / this.cols);
    const c = i % this.cols;
    return this.blocks.some((b) => r >= b.row && r < b.row + b.rows && c >= b.col && c < b.col + b.cols);
  }

  /** Marks a cell; false when it was marked already. */
  add(i: number): boolean {
    if (this.has(i)) {
      return false;
    }
    this.singles.add(i);
    return true;
  }

  addBlock(b: CellBlock): void {
    this.blocks.push(b);
  }

  /** Follows a row inserted before `row` (delta 1) or the row `row` deleted (delta -1). */
  shiftRows(row: number, delta: 1 | -1): void {
    const from = row * this.cols;
    const singles = new Set<number>();
    for (const i of this.singles) {
      if (i < from) {
        singles.add(i);
      } else if (delta === 1 || i >= from + this.cols) {
        singles.add(i + delta * this.cols);
      }
    }
    this.singles = singles;
    this.blocks = this.blocks
      .map((b) => {
        if (b.row + b.rows <= row) {
          return b;
        }
        if (b.row > row || (delta === 1 && b.row === row)) {
          return { ...b, row: b.row + delta };
        }
        return { ...b, rows: b.rows + delta };
      })
      .filter((b) => b.rows > 0);
  }

  clear(): void {
    this.singles.clear();
    this.blocks = [];
  }
}

/** The most characters in one cell (the grid widens its columns to show them whole). */
export function widestText(cells: readonly string[]): number {
  let n = 0;
  for (const t of cells) {
    if (t.length > n) n = t.length;
  }
  return n;
}
