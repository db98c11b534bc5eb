// Opening a table file chosen by the user: its size and kind checked before
// it is read, then its text or workbook read and its layout guessed.
import { splitDelimited, type Separator } from "./delimited";
import { detectHeader, detectSeparator } from "./detect";
import { decodeTable } from "./decode";
import type { TableBody } from "./extract";
import { detectFormat, type NumberFormat } from "./number-format";
import { TT } from "./texts";
import { readWorkbook } from "./xlsx";

/** The largest file read; a larger one is refused before it is read. */
export const MAX_FILE_BYTES = 32 * 1024 * 1024;
/** The most values a file may hold: as many as the grid takes. */
export const MAX_VALUES = 500_000;
/** Records looked at to guess the number format. */
const FORMAT_SAMPLE = 200;

export type TableSource = { kind: "text"; text: string } | { kind: "xlsx"; sheet: string };

export interface TableSettings {
  separator: Separator;
  format: NumberFormat;
  header: boolean;
}

export interface OpenedTable {
  name: string;
  source: TableSource;
  settings: TableSettings;
  body: TableBody;
}

export type Opened = { ok: true; table: OpenedTable } | { ok: false; message: string };
export type Split = { ok: true; body: TableBody } | { ok: false; message: string };

function extension(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
}

/** The records of a text table with the given separator. */
export function splitText(name: string, text: string, separator: Separator): Split {
  const split = splitDelimited(text, separator, MAX_VALUES);
  if (!split.ok) {
    return {
      ok: false,
      message:
        split.reason === "values"
          ? TT.tooManyValues(name, split.line)
          : TT.unclosedQuote(name, split.line, split.field),
    };
  }
  if (split.rows.length === 0) {
    return { ok: false, message: TT.empty(name) };
  }
  return { ok: true, body: split };
}

/** The number format and header guessed from the first records. */
export function guessLayout(body: TableBody): { format: NumberFormat; header: boolean } {
  const format = detectFormat(body.rows.slice(0, FORMAT_SAMPLE).flat());
  return { format, header: detectHeader(body.rows, format) };
}

export async function openTableFile(file: Blob & { name: string }): Promise<Opened> {
  const name = file.name;
  const ext = extension(name);
  if (ext !== "csv" && ext !== "txt" && ext !== "xlsx" && ext !== "xls") {
    return { ok: false, message: TT.wrongType(name) };
  }
  if (file.size > MAX_FILE_BYTES) {
    return { ok: false, message: TT.tooBig(name, file.size) };
  }
  if (ext === "xlsx" || ext === "xls") {
    const book = await readWorkbook(name, file);
    if (!book.ok) return book;
    if (book.values > MAX_VALUES) {
      return { ok: false, message: TT.tooManyValues(name, book.body.lines[book.body.lines.length - 1] ?? 1) };
    }
    const layout = guessLayout(book.body);
    return {
      ok: true,
      table: {
        name,
        source: { kind: "xlsx", sheet: book.sheet },
        settings: { separator: ";", ...layout },
        body: book.body,
      },
    };
  }
  let bytes: Uint8Array;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (e) {
    return { ok: false, message: TT.readFailed(name, e instanceof Error ? e.message : String(e)) };
  }
  const decoded = decodeTable(bytes);
  if (!decoded.ok) {
    return { ok: false, message: decoded.archive ? TT.archive(name) : TT.notText(name, decoded.line, decoded.field) };
  }
  const separator = detectSeparator(decoded.text);
  const split = splitText(name, decoded.text, separator);
  if (!split.ok) return split;
  return {
    ok: true,
    table: {
      name,
      source: { kind: "text", text: decoded.text },
      settings: { separator, ...guessLayout(split.body) },
      body: split.body,
    },
  };
}
