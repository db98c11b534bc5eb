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
 * Splits clipboard text into lines (CR LF or LF) and each line at tabs,
 * trims the values and drops lines with no value. At most `maxCols` values
 * of a line are kept: the grid ignores the rest, and a line of a million
 * values must not become a million texts.
 */
export function splitPaste(text: string, maxCols: number): string[][] {
  const block: string[][] = [];
  for (const line of text.split(/\r?\n/)) {
    if (!HAS_VALUE.test(line)) {
      continue;
    }
    block.push(line.split("\t", maxCols).map((v) => v.trim()));
  }
  return block;
}

export interface Pasted {
  cells: string[];
  /** Indices of the cells written. */
  written: number[];
}

/**
 * Writes the block from (row, col) on; values beyond the last column are
 * ignored; the grid grows by whole rows to hold the block.
 */
export function applyPaste(cells: readonly string[], cols: number, row: number, col: number, block: string[][]): Pasted {
  const rows = Math.max(rowCount(cells, cols), row + block.length);
  const out = cells.slice();
  while (out.length < rows * cols) {
    out.push("");
  }
  const written: number[] = [];
  block.forEach((line, i) => {
    for (let j = 0; j < line.length && col + j < cols; j++) {
      const at = (row + i) * cols + col + j;
      out[at] = line[j] ?? "";
      written.push(at);
    }
  });
  return { cells: out, written };
}
