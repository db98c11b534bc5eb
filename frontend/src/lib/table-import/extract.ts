// Taking the chosen columns of a table as rows of the measurement grid.
// Cells that do not read as numbers are listed and left out; records with
// nothing to take are skipped.
import { gridText, type NumberFormat } from "./number-format";

/**
 * Which cells make a grid row: the given columns side by side (one per grid
 * column), or one column's values in order cut into rows of `size`.
 */
export type ColumnChoice = { kind: "columns"; columns: number[] } | { kind: "cut"; column: number; size: number };

export interface UnreadableCell {
  /** The file's line (a workbook's row), from 1. */
  line: number;
  /** From 1. */
  column: number;
  text: string;
}

export interface Extracted {
  rows: string[][];
  /** Values taken. */
  values: number;
  /** The first unreadable cells (at most the limit asked for) and how many there are. */
  unreadable: UnreadableCell[];
  unreadableTotal: number;
}

export interface TableBody {
  rows: readonly string[][];
  lines: readonly number[];
}

export function extractValues(
  table: TableBody,
  header: boolean,
  format: NumberFormat,
  choice: ColumnChoice,
  listLimit: number,
): Extracted {
  const out: Extracted = { rows: [], values: 0, unreadable: [], unreadableTotal: 0 };
  const read = (r: number, c: number): string => {
    const text = table.rows[r]?.[c] ?? "";
    if (text === "") return "";
    const t = gridText(text, format);
    if (t !== null) {
      out.values++;
      return t;
    }
    if (out.unreadableTotal++ < listLimit) {
      out.unreadable.push({ line: table.lines[r] ?? r + 1, column: c + 1, text });
    }
    return "";
  };
  const first = header ? 1 : 0;
  if (choice.kind === "columns") {
    for (let r = first; r < table.rows.length; r++) {
      const row = choice.columns.map((c) => read(r, c));
      if (row.some((t) => t !== "")) out.rows.push(row);
    }
    return out;
  }
  let row: string[] = [];
  for (let r = first; r < table.rows.length; r++) {
    const t = read(r, choice.column);
    if (t === "") continue;
    row.push(t);
    if (row.length === choice.size) {
      out.rows.push(row);
      row = [];
    }
  }
  if (row.length > 0) {
    // The last subgroup is short: it stays, to be seen as partial.
    while (row.length < choice.size) row.push("");
    out.rows.push(row);
  }
  return out;
}
