// The SPC protocol workbooks (variable and attribute control charts).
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
}

export interface ReportEvent {
  pointIndex: number;
  eventType: string;
  comment: string;
  createdBy: string;
}

export interface VariableReportRequest {
  meta: ReportMeta;
  paramName: string;
  unit: string;
  /** "XMR" or the subgroup chart's code. */
  chartType: string;
  values: number[];
  subgroups: number[][];
  tolerances: { nominal: number; usl: number; lsl: number };
  /** PNG data URLs; empty when the picture is not available. */
  chartPng: string;
  histPng: string;
  events: ReportEvent[];
}

export interface AttributeReportRequest {
  meta: ReportMeta;
  paramName: string;
  unit: string;
  chartType: string;
  counts: number[];
  sampleSizes: number[];
  sampleSize: number;
  chartPng: string;
}

/** Builds the workbook of a control-chart protocol. */
export function spcWorkbook(api: ApiClient, req: VariableReportRequest | AttributeReportRequest): Promise<Blob> {
  return api.download("/api/report/xlsx", { method: "POST", body: req });
}

/** "SPC_<number, else name, else protocol>.xlsx", white space runs as "_". */
export function spcWorkbookName(protocolNo: string, paramName: string): string {
  const base = protocolNo.trim() !== "" ? protocolNo.trim() : paramName.trim() !== "" ? paramName.trim() : "protocol";
  return `SPC_${base.replace(/\s+/g, "_")}.xlsx`;
}
