// Copies of a stored protocol: the snapshot with the void marks in its meta,
// and the workbook requests built from it (members copied only when they
// have the type the workbook reads, so an older snapshot still exports).
import type { Protocol, ProtocolSummaryReport } from "../../api/protocols";
import type { ReportMeta } from "../../api/report";
import type { Snapshot, VoidMark } from "../../lib/snapshot";
import { isObj, str } from "./study";
import { todayText, voidMark, workbookFileName } from "./model";

const META_KEYS = ["protocolNo", "date", "operator", "workshop", "partName", "drawingNo", "batchNo"] as const;

/** The snapshot as every copy of it shows it: its meta completed with the void marks when voided. */
export function copySnapshot(p: Protocol): { snapshot: Snapshot; mark: VoidMark | undefined } {
  const s = isObj(p.snapshot) ? p.snapshot : {};
  const mark = voidMark(p);
  const meta = isObj(s.meta) ? s.meta : {};
  return { snapshot: { ...s, meta: mark === undefined ? meta : { ...meta, ...mark } } as unknown as Snapshot, mark };
}

/** The workbook passport: the snapshot's meta as texts, the number the journal stored, the void marks. */
export function reportMeta(p: Protocol): ReportMeta {
  const s = isObj(p.snapshot) ? p.snapshot : {};
  const m = isObj(s.meta) ? s.meta : {};
  const meta = Object.fromEntries(META_KEYS.map((k) => [k, str(m[k])])) as unknown as ReportMeta;
  if (meta.protocolNo === "") {
    meta.protocolNo = p.protocolNo;
  }
  const mark = voidMark(p);
  if (mark !== undefined) {
    meta.voidedAt = mark.voidedAt;
    meta.voidedBy = mark.voidedBy;
    meta.voidReason = mark.voidReason;
  }
  return meta;
}

function copy(
  from: Record<string, unknown>,
  to: Record<string, unknown>,
  keys: readonly string[],
  ok: (v: unknown) => boolean,
) {
  for (const k of keys) {
    if (ok(from[k])) {
      to[k] = from[k];
    }
  }
}

const isText = (v: unknown) => typeof v === "string";
const isNumber = (v: unknown) => typeof v === "number" && Number.isFinite(v);

export interface ChartImages {
  chart: string;
  histogram: string;
}

export interface WorkbookRequest {
  path: "/api/report/grr" | "/api/report/xlsx";
  body: Record<string, unknown>;
  fileName: string;
}

/** The workbook of a stored protocol: gauge studies by the GRR report, all others by the SPC one. */
export function workbookRequest(p: Protocol, images: ChartImages): WorkbookRequest {
  const s = isObj(p.snapshot) ? p.snapshot : {};
  const meta = reportMeta(p);
  const paramName = str(s.paramName) || p.paramName;
  const base: Record<string, unknown> = { meta, paramName, unit: str(s.unit) };
  if (str(s.chartType).toUpperCase() === "GRR") {
    const m = isObj(s.msa) ? s.msa : {};
    copy(m, base, ["instrument", "instrumentVerifiedUntil", "method"], isText);
    copy(m, base, ["operatorNames", "data", "a", "b"], Array.isArray);
    if (isNumber(m.usl) && isNumber(m.lsl)) {
      base.usl = m.usl;
      base.lsl = m.lsl;
    }
    return { path: "/api/report/grr", body: base, fileName: workbookFileName("GRR", meta.protocolNo, paramName) };
  }
  copy(s, base, ["chartType"], isText);
  copy(s, base, ["values", "subgroups", "counts", "sampleSizes"], Array.isArray);
  copy(s, base, ["sampleSize"], isNumber);
  copy(s, base, ["tolerances"], isObj);
  base.chartPng = images.chart;
  base.histPng = images.histogram;
  if (Array.isArray(s.events)) {
    base.events = s.events.filter(isObj).map((e) => ({
      pointIndex: isNumber(e.pointIndex) ? e.pointIndex : 0,
      eventType: str(e.eventType),
      comment: str(e.comment),
      createdBy: str(e.createdBy),
    }));
  }
  return { path: "/api/report/xlsx", body: base, fileName: workbookFileName("SPC", meta.protocolNo, paramName) };
}

/** The period summary workbook's request: the loaded summary with the filter's raw dates. */
export function summaryRequest(
  report: ProtocolSummaryReport,
  filter: { from: string; to: string; kind: string },
  operator: string,
  workshops: readonly string[] | null | undefined,
  now = new Date(),
) {
  return {
    meta: {
      protocolNo: "",
      date: todayText(now),
      operator,
      workshop: workshops?.length === 1 ? workshops[0] : "",
      partName: "",
      drawingNo: "",
      batchNo: "",
    },
    kind: filter.kind,
    summary: { ...report, from: filter.from, to: filter.to },
  };
}
