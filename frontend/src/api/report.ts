// The workbooks: a control-chart protocol (/api/report/xlsx), a gauge study
// protocol (/api/report/grr) and the journal's period summary
// (/api/report/summary). Every screen reaches them through here.
import type { AuditAnchor } from "./audit";
import type { ApiClient } from "./client";

/** The document passport of a workbook. */
export interface ReportMeta {
  protocolNo: string;
  date: string;
  operator: string;
  workshop: string;
  partName: string;
  drawingNo: string;
  batchNo: string;
  voidedAt?: string;
  voidedBy?: string;
  voidReason?: string;
  /** The audit chain's head the journal stored the protocol with; the workbook prints it. */
  auditAnchor?: AuditAnchor;
}

/** Which protocol workbook: a control chart's (variable or attribute) or a gauge study's. */
export type WorkbookKind = "spc" | "grr";

const PROTOCOL_ROUTES: Record<WorkbookKind, string> = {
  spc: "/api/report/xlsx",
  grr: "/api/report/grr",
};

/**
 * Builds the workbook of a protocol. The body is the protocol's data as the
 * workbook reads it: meta, paramName, unit and, for a control chart,
 * chartType, values/subgroups or counts/sampleSizes/sampleSize, tolerances,
 * chartPng, histPng, events; for a gauge study instrument,
 * instrumentVerifiedUntil, operatorNames, method, data, a, b, usl, lsl. A
 * member left out reads as empty.
 */
export function protocolWorkbook(api: ApiClient, kind: WorkbookKind, body: Record<string, unknown>): Promise<Blob> {
  return api.download(PROTOCOL_ROUTES[kind], { method: "POST", body });
}

/** Builds the period summary workbook of the journal. */
export function summaryWorkbook(api: ApiClient, body: unknown): Promise<Blob> {
  return api.download("/api/report/summary", { method: "POST", body });
}
