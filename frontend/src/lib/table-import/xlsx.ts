// Reading the first sheet with data of an XLSX workbook in the browser. The
// reader is loaded only when a workbook is opened, so that the first screen
// does not carry it.
import type { TableBody } from "./extract";
import { TT } from "./texts";

export type Workbook = { ok: true; sheet: string; body: TableBody; values: number } | { ok: false; message: string };

/** A number cell's text as the workbook stores it ("10.25", "1E-3"), written with a decimal comma. */
function cellText(v: unknown): string {
  if (v === null || v === undefined) return "";
  if (v instanceof Date) return v.toISOString().slice(0, 10);
  return String(v).trim();
}

export async function readWorkbook(name: string, data: Blob): Promise<Workbook> {
  let sheets: { sheet: string; data: unknown[][] }[];
  try {
    const { default: readXlsxFile } = await import("read-excel-file/browser");
    // Numbers come as the stored text: nothing is lost to floating point on the way.
    sheets = await readXlsxFile<string>(data, { parseNumber: (s) => s.replace(".", ",") });
  } catch (e) {
    const code = (e as { code?: unknown }).code;
    if (code === "XLS_FILE_NOT_SUPPORTED") return { ok: false, message: TT.oldXls(name) };
    if (typeof code === "string" || (e as { name?: unknown }).name === "InvalidSpreadsheetError") {
      return { ok: false, message: TT.notXlsx(name) };
    }
    return { ok: false, message: TT.xlsxFailed(name, e instanceof Error ? e.message : String(e)) };
  }
  for (const s of sheets) {
    const rows: string[][] = [];
    const lines: number[] = [];
    let values = 0;
    s.data.forEach((r, i) => {
      const row = r.map(cellText);
      const filled = row.filter((t) => t !== "").length;
      if (filled > 0) {
        rows.push(row);
        lines.push(i + 1);
        values += filled;
      }
    });
    if (rows.length > 0) {
      return { ok: true, sheet: s.sheet, body: { rows, lines }, values };
    }
  }
  return { ok: false, message: TT.empty(name) };
}
