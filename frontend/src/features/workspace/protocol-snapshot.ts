// The snapshot of the workspace's protocol: the passport from the form and
// the catalogue, the chart's data and answer, the draft's events.
import type { AttributeChartType } from "../../api/compute";
import type { Config } from "../../api/config";
import type { SessionEvent } from "../../api/events";
import type { CurrentUser } from "../../lib/current-user";
import { drawnModel } from "../../lib/models";
import type { Selection } from "../../lib/selection";
import { attributeSnapshot, protocolMeta, variableSnapshot, type Snapshot } from "../../lib/snapshot";
import type { Tolerances } from "./model";
import type { AttributeComputed, VariableComputed } from "./use-computation";

export interface ProtocolForm {
  protocolNo: string;
  date: string;
  workshop: string;
}

export interface WorkspaceStudy {
  selection: Selection;
  user: CurrentUser;
  config: Config | null;
  form: ProtocolForm;
  batchNo: string;
  variable: VariableComputed | null;
  attribute: AttributeComputed | null;
  tolerances: Tolerances | null;
  /** The decimals of the characteristic's figures. */
  decimals: number;
  events: readonly SessionEvent[];
}

/** The protocol of the result on screen; null when there is none to save. */
export function workspaceSnapshot(w: WorkspaceStudy): Snapshot | null {
  const { product, characteristic: ch } = w.selection;
  const meta = protocolMeta(
    {
      protocolNo: w.form.protocolNo.trim(),
      date: w.form.date,
      operator: w.user.name,
      workshop: w.form.workshop,
      partName: product.name,
      drawingNo: product.drawingNo,
      batchNo: w.batchNo,
    },
    w.config,
  );
  const events = w.events.map(({ pointIndex, eventType, comment, createdBy, createdAt }) => ({
    pointIndex,
    eventType,
    comment,
    createdBy,
    createdAt,
  }));
  if (w.variable !== null && w.tolerances !== null) {
    const v = w.variable;
    const model = drawnModel(v.result.histogram, v.result.capabilityModel);
    return variableSnapshot({
      meta,
      paramName: ch.name,
      unit: ch.unit,
      chartType: v.result.chartType,
      values: v.values,
      subgroups: v.subgroups ?? undefined,
      tolerances: w.tolerances,
      decimals: w.decimals,
      result: v.result,
      distribution: ch.distribution,
      modelCurve: model?.curve,
      events,
    });
  }
  if (w.attribute !== null) {
    const d = w.attribute.data;
    return attributeSnapshot({
      meta,
      paramName: ch.name,
      unit: ch.unit,
      chartType: d.chartType as AttributeChartType,
      attribute: w.attribute.result.attribute,
      conclusion: w.attribute.result.conclusion,
      phase: w.attribute.result.phase,
      baseline: w.attribute.result.baseline,
      counts: d.counts,
      sampleSizes: d.sampleSizes,
      sampleSize: d.sampleSize,
      events,
    });
  }
  return null;
}
