// Copies of a protocol: the snapshot with the void marks in its meta, and the
// workbook request built from it. Members are copied only when they have the
// type the workbook reads, so an older stored snapshot still exports; a
// member left out reads as empty on the server.
import type { ReportMeta, WorkbookKind } from "../../api/report";
import { snapshotDecimals } from "../format/decimals";
import type { PrintImages } from "../print/types";
import type { Snapshot, VoidMark } from "../snapshot";

/** A protocol to copy: its snapshot, the number and parameter the journal holds, the void marks when voided. */
export interface ProtocolCopy {
  snapshot: unknown;
  protocolNo: string;
  paramName: string;
  mark?: VoidMark;
}

export interface WorkbookRequest {
  kind: WorkbookKind;
  body: Record<string, unknown>;
  fileName: string;
}

type Obj = Record<string, unknown>;

const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const isText = (v: unknown) => typeof v === "string";
const isNumber = (v: unknown) => typeof v === "number" && Number.isFinite(v);
const str = (v: unknown): string => (typeof v === "string" ? v : "");

const META_KEYS = ["protocolNo", "date", "operator", "workshop", "partName", "drawingNo", "batchNo"] as const;

/** The snapshot as every copy shows it: its meta completed with the void marks when voided. */
export function copySnapshot(c: ProtocolCopy): Snapshot {
  const s = isObj(c.snapshot) ? c.snapshot : {};
  const meta = isObj(s.meta) ? s.meta : {};
  return { ...s, meta: c.mark === undefined ? meta : { ...meta, ...c.mark } } as unknown as Snapshot;
}

/** The workbook passport: the snapshot's meta as texts, the journal's number when the meta has none, the void marks, the audit anchor. */
export function reportMeta(c: ProtocolCopy): ReportMeta {
  const s = isObj(c.snapshot) ? c.snapshot : {};
  const m = isObj(s.meta) ? s.meta : {};
  const meta = Object.fromEntries(META_KEYS.map((k) => [k, str(m[k])])) as unknown as ReportMeta;
  if (meta.protocolNo === "") {
    meta.protocolNo = c.protocolNo;
  }
  if (c.mark !== undefined) {
    meta.voidedAt = c.mark.voidedAt;
    meta.voidedBy = c.mark.voidedBy;
    meta.voidReason = c.mark.voidReason;
  }
  const anchor = s.auditAnchor;
  if (isObj(anchor) && isNumber(anchor.record) && isText(anchor.hash16)) {
    meta.auditAnchor = { record: anchor.record as number, hash16: anchor.hash16 as string };
  }
  return meta;
}

/** "GRR_" or "SPC_" + (the number, else the parameter, else "protocol"), white-space runs as "_", ".xlsx". */
export function workbookFileName(prefix: "GRR" | "SPC", protocolNo: string, paramName: string): string {
  const base = protocolNo.trim() !== "" ? protocolNo.trim() : paramName.trim() !== "" ? paramName.trim() : "protocol";
  return `${prefix}_${base.replace(/\s+/g, "_")}.xlsx`;
}

function copy(from: Obj, to: Obj, keys: readonly string[], ok: (v: unknown) => boolean) {
  for (const k of keys) {
    if (ok(from[k])) {
      to[k] = from[k];
    }
  }
}

/** The workbook of a protocol: gauge studies by the GRR workbook, all others by the SPC one. */
export function workbookRequest(c: ProtocolCopy, images: PrintImages): WorkbookRequest {
  const s = isObj(c.snapshot) ? c.snapshot : {};
  const meta = reportMeta(c);
  const paramName = str(s.paramName) || c.paramName;
  const base: Obj = { meta, paramName, unit: str(s.unit) };
  if (str(s.chartType).toUpperCase() === "GRR") {
    const m = isObj(s.msa) ? s.msa : {};
    copy(m, base, ["instrument", "instrumentVerifiedUntil", "method"], isText);
    copy(m, base, ["operatorNames", "data", "a", "b"], Array.isArray);
    if (isNumber(m.usl) && isNumber(m.lsl)) {
      base.usl = m.usl;
      base.lsl = m.lsl;
    }
    return { kind: "grr", body: base, fileName: workbookFileName("GRR", meta.protocolNo, paramName) };
  }
  // The workbook analyses the data again: with the same capability model when one was chosen.
  copy(s, base, ["chartType", "distribution"], isText);
  copy(s, base, ["values", "subgroups", "counts", "sampleSizes"], Array.isArray);
  copy(s, base, ["sampleSize"], isNumber);
  copy(s, base, ["tolerances"], isObj);
  if (isObj(s.tolerances)) {
    // The numeric cells of a control chart's workbook are formatted to the characteristic's decimals.
    base.decimals = snapshotDecimals(s);
  }
  // A Phase II protocol is exported against its baseline, even a retired one.
  if (s.phase === "II" && isObj(s.baseline) && isNumber(s.baseline.id)) {
    base.baselineId = s.baseline.id;
  }
  base.chartPng = images.chart ?? "";
  base.histPng = images.histogram ?? "";
  if (Array.isArray(s.events)) {
    base.events = s.events.filter(isObj).map((e) => ({
      pointIndex: isNumber(e.pointIndex) ? e.pointIndex : 0,
      eventType: str(e.eventType),
      comment: str(e.comment),
      createdBy: str(e.createdBy),
    }));
  }
  return { kind: "spc", body: base, fileName: workbookFileName("SPC", meta.protocolNo, paramName) };
}
