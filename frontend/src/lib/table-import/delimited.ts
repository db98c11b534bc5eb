// Splitting delimited text into records and fields: fields in double quotes
// may hold the separator, line breaks and doubled quotes; lines end in LF,
// CR LF or CR; a leading byte order mark is skipped; records with no value
// are dropped. Values are trimmed.

export type Separator = ";" | "," | "\t";

export interface Records {
  rows: string[][];
  /** The file's line (from 1) where each record starts. */
  lines: number[];
}

/** Why splitting stopped: a quote never closed, or more values than allowed. */
export interface SplitStop {
  reason: "quote" | "values";
  line: number;
  /** The field (from 1) within its record. */
  field: number;
}

export type SplitResult = ({ ok: true } & Records) | ({ ok: false } & SplitStop);

const QUOTE = 34;
const FIELD_END: Record<Separator, RegExp> = { ";": /[;\r\n]/g, ",": /[,\r\n]/g, "\t": /[\t\r\n]/g };
const LF = 10;
const CR = 13;

function countBreaks(text: string, from: number, to: number): number {
  let n = 0;
  for (let i = from; i < to; i++) {
    const c = text.charCodeAt(i);
    if (c === LF || (c === CR && text.charCodeAt(i + 1) !== LF)) n++;
  }
  return n;
}

/**
 * The records of the text. Non-empty fields are counted as they are read:
 * past `maxValues` splitting stops, so that a huge file is never split whole.
 */
export function splitDelimited(text: string, separator: Separator, maxValues = Infinity): SplitResult {
  const sep = separator.charCodeAt(0);
  const end = FIELD_END[separator];
  const n = text.length;
  const rows: string[][] = [];
  const lines: number[] = [];
  let row: string[] = [];
  let filled = false;
  let values = 0;
  let line = 1;
  let start = 1;
  let i = text.charCodeAt(0) === 0xfeff ? 1 : 0;
  for (;;) {
    let field: string;
    if (text.charCodeAt(i) === QUOTE) {
      let inner = "";
      let j = i + 1;
      for (;;) {
        const q = text.indexOf('"', j);
        if (q < 0) {
          return { ok: false, reason: "quote", line, field: row.length + 1 };
        }
        inner += text.slice(j, q);
        j = q + 1;
        if (text.charCodeAt(j) !== QUOTE) break;
        inner += '"';
        j++;
      }
      // Text after the closing quote is kept, as spreadsheets do.
      let k = j;
      for (let c = text.charCodeAt(k); k < n && c !== sep && c !== LF && c !== CR; c = text.charCodeAt(++k));
      field = (inner + text.slice(j, k)).trim();
      line += countBreaks(text, i, j);
      i = k;
    } else {
      // The native search is several times faster than a loop over the characters.
      end.lastIndex = i;
      const k = end.test(text) ? end.lastIndex - 1 : n;
      field = text.slice(i, k).trim();
      i = k;
    }
    row.push(field);
    if (field !== "") {
      filled = true;
      if (++values > maxValues) {
        return { ok: false, reason: "values", line, field: row.length };
      }
    }
    const c = text.charCodeAt(i);
    if (i < n && c === sep) {
      i++;
      continue;
    }
    if (filled) {
      rows.push(row);
      lines.push(start);
    }
    row = [];
    filled = false;
    if (i >= n) break;
    i += c === CR && text.charCodeAt(i + 1) === LF ? 2 : 1;
    line++;
    start = line;
  }
  return { ok: true, rows, lines };
}
