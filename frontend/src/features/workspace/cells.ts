// The grid's cells: a flat list of texts, row by row, as the inspector typed
// them. Pure helpers for reading them as numbers and for pasting blocks.

/** What a cell holds: nothing, a number, or a text that is not a number. */
export type CellValue = number | "empty" | "invalid";

const NUMBER = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

/** Trims the text, reads the first "," as the decimal point, and reads a finite number. */
export function parseCell(text: string): CellValue {
  const t = text.trim();
  if (t === "") {
    return "empty";
  }
  const s = t.replace(",", ".");
  if (!NUMBER.test(s)) {
    return "invalid";
  }
  const v = Number(s);
  return Number.isFinite(v) ? v : "invalid";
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

  clear(): void {
    this.singles.clear();
    this.blocks = [];
  }
}
