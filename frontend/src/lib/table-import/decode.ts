// The text of a table file: UTF-8 (with or without a byte order mark), else
// Windows-1251, the other encoding Russian spreadsheets save text in. A file
// holding bytes no text has (an archive, a picture, a renamed workbook) is
// refused at the line and field where the first such byte stands.

export type Decoded = { ok: true; text: string } | { ok: false; archive: boolean; line: number; field: number };

/** Control characters that never stand in a table's text (tab, LF, FF and CR do). */
function isBinary(b: number): boolean {
  return b < 32 && b !== 9 && b !== 10 && b !== 12 && b !== 13;
}

const ZIP = [0x50, 0x4b, 0x03, 0x04];

function decodeWith(bytes: Uint8Array): string {
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return new TextDecoder("windows-1251").decode(bytes);
  }
}

export function decodeTable(bytes: Uint8Array): Decoded {
  const archive = ZIP.every((b, i) => bytes[i] === b);
  let bad = archive ? 0 : -1;
  for (let i = 0; bad < 0 && i < bytes.length; i++) {
    if (isBinary(bytes[i] ?? 0)) bad = i;
  }
  if (bad < 0) {
    return { ok: true, text: decodeWith(bytes) };
  }
  // Where reading stopped: the line, and the field counted by any of the separators.
  const before = decodeWith(bytes.subarray(0, bad));
  const lines = before.split(/\r\n|\r|\n/);
  const last = lines[lines.length - 1] ?? "";
  const field = Math.max(...[";", ",", "\t"].map((s) => last.split(s).length));
  return { ok: false, archive, line: lines.length, field };
}
