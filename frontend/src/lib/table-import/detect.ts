// Guessing how a table file is written: its separator and whether its first
// record names the columns. The user sees the guess and may change it.
import { splitDelimited, type Separator } from "./delimited";
import { gridText, type NumberFormat } from "./number-format";

/** The text looked at to guess the separator. */
const SAMPLE_CHARS = 64 * 1024;
/** Records with the usual field count needed to take a separator. */
const CONSISTENT = 0.8;

interface Shape {
  fields: number;
  share: number;
}

function shape(rows: string[][]): Shape {
  const counts = new Map<number, number>();
  for (const r of rows) counts.set(r.length, (counts.get(r.length) ?? 0) + 1);
  let fields = 1;
  let most = 0;
  for (const [f, k] of counts) {
    if (k > most || (k === most && f > fields)) {
      fields = f;
      most = k;
    }
  }
  return { fields, share: rows.length === 0 ? 0 : most / rows.length };
}

/** A single column of numbers with a decimal comma ("10,5"), which splitting at commas would cut in two. */
function decimalCommaColumn(rows: string[][]): boolean {
  const comma: NumberFormat = { decimal: ",", thousands: "none" };
  const cut = rows.filter((r) => r.length > 1);
  return cut.length > 0 && cut.every((r) => r.length === 2 && gridText(r.join(","), comma) !== null);
}

/** Tab, then semicolon, then comma: the first that splits the records evenly into several fields. */
export function detectSeparator(text: string): Separator {
  let sample = text.slice(0, SAMPLE_CHARS);
  if (sample.length < text.length) {
    sample = sample.slice(0, Math.max(sample.lastIndexOf("\n"), 1));
  }
  for (const sep of ["\t", ";", ","] as const) {
    const split = splitDelimited(sample, sep);
    if (!split.ok) continue;
    const s = shape(split.rows);
    if (s.fields >= 2 && s.share >= CONSISTENT && !(sep === "," && decimalCommaColumn(split.rows))) {
      return sep;
    }
  }
  return ";";
}

/** The first record names the columns: it has a text and no number, and records follow it. */
export function detectHeader(rows: readonly string[][], format: NumberFormat): boolean {
  const first = rows[0];
  return (
    first !== undefined &&
    rows.length > 1 &&
    first.some((t) => t !== "") &&
    !first.some((t) => t !== "" && gridText(t, format) !== null)
  );
}
