// Importing characteristics and measurements from measuring-machine files
// (AQDEF: one .dfq, or a .dfd description with its .dfx values) into an
// operation: a preview first, then its application.
import type { ApiClient } from "./client";

/** The program refuses larger files; the screen refuses them before sending. */
export const AQDEF_MAX_BYTES = 32 * 1024 * 1024;

/** One value of the file as the preview shows it. */
export interface AqdefValue {
  /** The value as written in the file. */
  value: string;
  /** 0 valid; 129 excluded; others as the file gives them. */
  attribute: number;
  /** K0004, K0006, K0008, K0012 as written; "" when absent. */
  date: string;
  batch: string;
  operator: string;
  gauge: string;
}

/** The passport as the file gives it, in the catalogue's terms. */
export interface AqdefPassport {
  name: string;
  unit: string;
  nominal: number | null;
  lsl: number | null;
  usl: number | null;
  dataKind: string;
  decimals: number | null;
}

export type AqdefStatus = "new" | "changed" | "unchanged";

export interface AqdefItem {
  /** K2001; null when the file gives none. */
  number: string | null;
  status: AqdefStatus;
  /** The matched characteristic; null for a new one. */
  characteristicId: number | null;
  /** "<label>: <old> → <new>; …" for the changed fields of a matched characteristic; "" when none. */
  changes: string;
  passport: AqdefPassport;
  /** The values appended to the draft, in file order. */
  values: AqdefValue[];
  /** Values marked excluded (129), left out. */
  excluded: AqdefValue[];
  /** Values marked not measured (255, 256), skipped. */
  skipped: number;
  /** Cells already in the characteristic's draft (they stay; the values follow them). */
  draftCells: number;
  /** The batch the draft will get; "" when it keeps its own or gets none. */
  batchNo: string;
}

export interface AqdefPreview {
  previewId: string;
  files: string[];
  /** How the file was read: "UTF-8" or "Windows-1251". */
  encoding: string;
  product: { id: number; name: string; drawingNo: string };
  operation: { id: number; name: string };
  /** K1001 and K1002 of the part. */
  part: { number: string | null; name: string | null };
  /** What the reading noticed and passed over (a missing K0100, …). */
  notes: string[];
  /** The sentence that dates, operators and gauges are not kept. */
  notKept: string;
  characteristics: AqdefItem[];
}

export interface AqdefApplied {
  created: number;
  updated: number;
  unchanged: number;
  values: number;
}

/** Sends the file(s) with the operation; nothing changes until applied. */
export function previewAqdef(api: ApiClient, operationId: number, files: readonly File[]): Promise<AqdefPreview> {
  const form = new FormData();
  form.append("operationId", String(operationId));
  for (const f of files) {
    form.append("file", f, f.name);
  }
  return api.upload<AqdefPreview>("/api/import/aqdef/preview", form);
}

/** Applies a preview; 409 when the catalogue changed since it was made. */
export function applyAqdef(api: ApiClient, previewId: string): Promise<AqdefApplied> {
  return api.post<AqdefApplied>("/api/import/aqdef/apply", { previewId });
}
