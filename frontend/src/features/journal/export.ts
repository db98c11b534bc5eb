// Copies of a stored protocol (print and workbook carry its void marks) and
// the period summary's workbook request.
import type { Protocol, ProtocolSummaryReport } from "../../api/protocols";
import { todayText } from "../../lib/dates";
import type { ProtocolCopy } from "../../lib/protocol/workbook";
import { voidMark } from "./model";

/** The pictures of the redrawn charts (empty when not drawn). */
export interface ChartImages {
  chart: string;
  histogram: string;
}

/** A stored protocol as its print and workbook copy it: with the journal's number and the void marks. */
export function journalCopy(p: Protocol): ProtocolCopy {
  return { snapshot: p.snapshot, protocolNo: p.protocolNo, paramName: p.paramName, mark: voidMark(p) };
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
