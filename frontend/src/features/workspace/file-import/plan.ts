// What loading a table file does to the grid: which columns to offer first
// (found as a pasted log's value columns are), and the cells after the rows
// are added or put in place of the old ones.
import { gridText, type NumberFormat } from "../../../lib/table-import/number-format";
import type { ColumnChoice, TableBody } from "../../../lib/table-import/extract";
import { rowCount } from "../cells";
import type { ChartKind } from "../model";
import { readLog } from "../paste-log";

export type Placement = "append" | "replace";

/** Records looked at to find the value columns. */
const SAMPLE = 200;

/** The chosen rows after the last row holding data, or in place of everything. */
export function placeRows(cells: readonly string[], cols: number, rows: string[][], placement: Placement): string[] {
  let keep = 0;
  if (placement === "append") {
    for (let r = rowCount(cells, cols) - 1; r >= 0 && keep === 0; r--) {
      for (let c = 0; c < cols; c++) {
        if ((cells[r * cols + c] ?? "").trim() !== "") {
          keep = r + 1;
          break;
        }
      }
    }
  }
  const out = cells.slice(0, keep * cols);
  for (const row of rows) {
    for (let c = 0; c < cols; c++) out.push(row[c] ?? "");
  }
  return out.length === 0 ? new Array<string>(cols).fill("") : out;
}

/**
 * The columns offered first: the value columns of the first records (not a
 * running number, not a time), side by side as many as the grid has; for a
 * subgroup grid with fewer value columns, the first one cut into subgroups.
 */
export function suggestChoice(
  body: TableBody,
  header: boolean,
  format: NumberFormat,
  cols: number,
  kind: ChartKind,
): ColumnChoice {
  const sample = body.rows.slice(0, SAMPLE + (header ? 1 : 0));
  const lines = sample.map((r, i) => (header && i === 0 ? r : r.map((t) => gridText(t, format) ?? t)));
  const reading = readLog(lines, cols);
  const values = (reading.choose ?? reading.taken).map((c) => c.index);
  if (kind === "subgroups" && cols > 1 && values.length < cols) {
    return { kind: "cut", column: values[0] ?? 0, size: cols };
  }
  const columns = values.slice(0, cols);
  for (let c = 0; columns.length < cols; c++) {
    if (!columns.includes(c)) columns.push(c);
  }
  return { kind: "columns", columns };
}
