// Reading a block pasted from a gauge's or a spreadsheet's log: a header
// row and columns that are not values (times, texts, running numbers) are
// recognised and left out, so that only measured values reach the grid.
import { parseCell } from "./cells";

export interface LogColumn {
  /** Position in the pasted block (from 0). */
  index: number;
  /** The header's text, else "столбец <n>". */
  name: string;
}

export interface LogReading {
  /** The lines of values to write: only the columns taken. */
  block: string[][];
  header: boolean;
  taken: LogColumn[];
  skipped: LogColumn[];
  /** More columns could be the values than the grid has: the user chooses (`block` is empty then). */
  choose: LogColumn[] | null;
}

const NUMERIC_SHARE = 0.8;

function isNumber(text: string): boolean {
  return typeof parseCell(text) === "number";
}

/** 1, 2, 3, … down the column: a running number, not a measurement. */
function isCounter(lines: readonly string[][], c: number): boolean {
  if (lines.length < 2) {
    return false;
  }
  return lines.every((l, i) => {
    const v = parseCell(l[c] ?? "");
    return typeof v === "number" && v === Number(parseCell(lines[0]?.[c] ?? "")) + i;
  });
}

/**
 * Splits the lines into a header and value columns. A block whose columns
 * are all values is returned as it is (`taken` lists them all).
 */
export function readLog(lines: readonly string[][], cols: number): LogReading {
  const width = Math.max(0, ...lines.map((l) => l.length));
  const first = lines[0] ?? [];
  const header = lines.length > 1 && first.some((t) => t !== "") && !first.some(isNumber);
  const body = header ? lines.slice(1) : lines;
  const name = (c: number) => (header && (first[c] ?? "") !== "" ? (first[c] ?? "") : `столбец ${c + 1}`);
  const values: LogColumn[] = [];
  const skipped: LogColumn[] = [];
  for (let c = 0; c < width; c++) {
    const filled = body.filter((l) => (l[c] ?? "") !== "");
    const numeric = filled.filter((l) => isNumber(l[c] ?? "")).length;
    const isValues = filled.length > 0 && numeric >= NUMERIC_SHARE * filled.length && !isCounter(body, c);
    (isValues ? values : skipped).push({ index: c, name: name(c) });
  }
  // Nothing looks like values (a text pasted into a cell): written as it is, named in the grid.
  if ((!header && skipped.length === 0) || values.length === 0) {
    return { block: lines.map((l) => l.slice()), header: false, taken: values, skipped: [], choose: null };
  }
  if (values.length > cols) {
    return { block: [], header, taken: [], skipped, choose: values };
  }
  return taking(body, values, header, skipped);
}

/** The reading that takes the given value columns; the other columns are skipped. */
export function taking(
  body: readonly string[][],
  taken: LogColumn[],
  header: boolean,
  skipped: LogColumn[],
): LogReading {
  return { ...take(body, taken), header, taken, skipped, choose: null };
}

/** The lines with only the given columns, lines left with no value dropped. */
export function take(body: readonly string[][], columns: readonly LogColumn[]): { block: string[][] } {
  const block = body.map((l) => columns.map((c) => l[c.index] ?? "")).filter((l) => l.some((t) => t !== ""));
  return { block };
}
