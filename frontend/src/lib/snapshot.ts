// Protocol snapshots: the immutable content a protocol stores, composed when
// it is saved and read back by the journal years later. The server keeps the
// snapshot as opaque JSON and reads only `chartType` and `meta.protocolNo`
// (and writes `auditAnchor` into it),
// so everything a later redraw, print or export needs is in here.
import type { Baseline } from "../api/baselines";
import type {
  AttributeChartResult,
  AttributeChartType,
  ComputeResult,
  NormalPoint,
  Phase,
  Tolerances,
  VariableChartType,
} from "../api/compute";
import type { AuditAnchor } from "../api/audit";
import type { GrrMethod, GrrRequest, GrrResult } from "../api/msa";
import type { Verdict } from "../api/msa";

/** The document passport of every protocol (the workbooks' `meta`). */
export type ProtocolMeta = {
  protocolNo: string;
  /** As typed on the form (dd.mm.yyyy). */
  date: string;
  operator: string;
  workshop: string;
  partName: string;
  drawingNo: string;
  batchNo: string;
} & SignatureFields;

/** The configuration's signature fields; a passport has them only when the configuration does. */
export interface SignatureFields {
  signAuthorRole?: string;
  signCheckerRole?: string;
  signCheckerName?: string;
}

/** The voiding marks a printed or exported copy carries. */
export type VoidMark = { voidedAt?: string; voidedBy?: string; voidReason?: string };

/** A process event as a protocol keeps it. */
export type ProtocolEvent = {
  /** 0 = before the first point, n = after point n. */
  pointIndex: number;
  eventType: string;
  comment: string;
  createdBy: string;
  createdAt: string;
};

export interface VariableSnapshot {
  meta: ProtocolMeta;
  /** The audit chain's head the journal stored the protocol with. */
  auditAnchor?: AuditAnchor;
  paramName: string;
  unit: string;
  chartType: VariableChartType;
  /** Every valid measured value in entry order (subgroup charts too). */
  values: number[];
  /** The complete subgroups; subgroup charts only. */
  subgroups?: number[][];
  /** A side without a limit is null. */
  tolerances: Tolerances;
  /** The decimals of the characteristic's figures when saved; older snapshots have none. */
  decimals?: number;
  /** The whole answer of /api/compute (with its capability model when one was asked for). */
  result: ComputeResult;
  /** The passport's capability model; present when it is not "normal". */
  distribution?: string;
  /** The fitted model's density as the histogram drew it (scaled to counts); present with a non-normal model. */
  modelCurve?: NormalPoint[];
  /** Present only when events exist. */
  events?: ProtocolEvent[];
  /** The phase the limits were computed in; absent in protocols saved before baselines existed. */
  phase?: Phase;
  /** The baseline of a Phase II protocol, as it was when the protocol was saved. */
  baseline?: Baseline;
}

/** An attribute chart with the conclusion the server gave for it. */
export type AttributeWithConclusion = AttributeChartResult & { conclusion?: string };

export interface AttributeSnapshot {
  meta: ProtocolMeta;
  /** The audit chain's head the journal stored the protocol with. */
  auditAnchor?: AuditAnchor;
  paramName: string;
  unit: string;
  chartType: AttributeChartType;
  attribute: AttributeWithConclusion;
  counts: number[];
  /** "P" and "U" only. */
  sampleSizes?: number[];
  /** "NP" only. */
  sampleSize?: number;
  events?: ProtocolEvent[];
  phase?: Phase;
  baseline?: Baseline;
}

/** The study of a gauge R&R protocol: the request as sent (operator names only when any was typed) and its answer. */
export interface GrrStudy extends GrrRequest {
  /** The instrument's display name, when one was chosen. */
  instrument?: string;
  instrumentVerifiedUntil?: string;
  /** The whole answer of /api/msa/grr. */
  result: GrrResult;
  conclusion?: string;
}

export interface GrrSnapshot {
  meta: ProtocolMeta;
  /** The audit chain's head the journal stored the protocol with. */
  auditAnchor?: AuditAnchor;
  paramName: string;
  unit: string;
  chartType: "GRR";
  msa: GrrStudy;
}

export type Snapshot = VariableSnapshot | AttributeSnapshot | GrrSnapshot;

const SIGN_KEYS = ["signAuthorRole", "signCheckerRole", "signCheckerName"] as const;

/**
 * The passport of a protocol: the form's fields, completed with the
 * configuration's signature fields that are not blank (trimmed).
 */
export function protocolMeta(form: ProtocolMeta, sign?: SignatureFields | null): ProtocolMeta {
  const meta: ProtocolMeta = {
    protocolNo: form.protocolNo,
    date: form.date,
    operator: form.operator,
    workshop: form.workshop,
    partName: form.partName,
    drawingNo: form.drawingNo,
    batchNo: form.batchNo,
  };
  for (const key of SIGN_KEYS) {
    const value = (sign ?? form)[key]?.trim();
    if (value !== undefined && value !== "") {
      meta[key] = value;
    }
  }
  return meta;
}

/** Events as a protocol keeps them, or nothing when there are none. */
function protocolEvents(events: readonly ProtocolEvent[] | undefined): ProtocolEvent[] | undefined {
  if (events === undefined || events.length === 0) {
    return undefined;
  }
  return events.map((e) => ({
    pointIndex: e.pointIndex,
    eventType: e.eventType,
    comment: e.comment,
    createdBy: e.createdBy,
    createdAt: e.createdAt,
  }));
}

/** The snapshot's members as the workspace has them; subgroups are kept for subgroup charts only. */
export type VariableSnapshotInput = Omit<VariableSnapshot, "events" | "phase" | "baseline"> & {
  events?: readonly ProtocolEvent[];
};

/** The phase members of a snapshot: "II" with its baseline, else "I". */
function phaseOf(
  phase: Phase | undefined,
  baseline: Baseline | null | undefined,
): { phase: Phase; baseline?: Baseline } {
  return phase === "II" && baseline !== null && baseline !== undefined ? { phase, baseline } : { phase: "I" };
}

/** The snapshot of a variable control-chart protocol. */
export function variableSnapshot(input: VariableSnapshotInput): VariableSnapshot {
  const s: VariableSnapshot = {
    meta: input.meta,
    paramName: input.paramName,
    unit: input.unit,
    chartType: input.chartType,
    values: input.values,
    tolerances: {
      nominal: input.tolerances.nominal,
      usl: input.tolerances.usl,
      lsl: input.tolerances.lsl,
    },
    result: input.result,
  };
  if (input.decimals !== undefined) {
    s.decimals = input.decimals;
  }
  if (input.chartType !== "XMR") {
    s.subgroups = input.subgroups ?? [];
  }
  if (input.distribution !== undefined && input.distribution !== "" && input.distribution !== "normal") {
    s.distribution = input.distribution;
  }
  if (input.modelCurve !== undefined && input.modelCurve.length > 0) {
    s.modelCurve = input.modelCurve;
  }
  const events = protocolEvents(input.events);
  if (events !== undefined) {
    s.events = events;
  }
  return { ...s, ...phaseOf(input.result.phase, input.result.baseline) };
}

export interface AttributeSnapshotInput {
  meta: ProtocolMeta;
  paramName: string;
  unit: string;
  chartType: AttributeChartType;
  /** The chart of the /api/compute answer. */
  attribute: AttributeChartResult;
  /** The answer's conclusion; attached when not empty. */
  conclusion?: string;
  counts: number[];
  sampleSizes?: number[];
  sampleSize?: number;
  events?: readonly ProtocolEvent[];
  /** The answer's phase and baseline. */
  phase?: Phase;
  baseline?: Baseline | null;
}

/** The snapshot of an attribute control-chart protocol. */
export function attributeSnapshot(input: AttributeSnapshotInput): AttributeSnapshot {
  const attribute: AttributeWithConclusion = { ...input.attribute };
  if (input.conclusion !== undefined && input.conclusion !== "") {
    attribute.conclusion = input.conclusion;
  }
  const s: AttributeSnapshot = {
    meta: input.meta,
    paramName: input.paramName,
    unit: input.unit,
    chartType: input.chartType,
    attribute,
    counts: input.counts,
  };
  if (input.chartType === "P" || input.chartType === "U") {
    s.sampleSizes = input.sampleSizes ?? [];
  }
  if (input.chartType === "NP" && input.sampleSize !== undefined) {
    s.sampleSize = input.sampleSize;
  }
  const events = protocolEvents(input.events);
  if (events !== undefined) {
    s.events = events;
  }
  return { ...s, ...phaseOf(input.phase, input.baseline) };
}

export interface GrrSnapshotInput {
  meta: ProtocolMeta;
  paramName: string;
  unit: string;
  method: GrrMethod;
  /** "ARM", "ANOVA". */
  data?: number[][][];
  /** "RANGE". */
  a?: number[];
  b?: number[];
  /** Kept only when both are numbers. */
  usl?: number | null;
  lsl?: number | null;
  /** Kept when not blank. */
  instrument?: string | null;
  instrumentVerifiedUntil?: string | null;
  result: GrrResult;
  /** Kept when any name is not blank. */
  operatorNames?: readonly string[];
}

function present(text: string | null | undefined): text is string {
  return typeof text === "string" && text.trim() !== "";
}

/** The snapshot of a gauge R&R protocol. */
export function grrSnapshot(input: GrrSnapshotInput): GrrSnapshot {
  const study: GrrStudy = { method: input.method, result: input.result };
  if (input.method === "RANGE") {
    study.a = input.a ?? [];
    study.b = input.b ?? [];
  } else {
    study.data = input.data ?? [];
  }
  if (typeof input.usl === "number" && typeof input.lsl === "number") {
    study.usl = input.usl;
    study.lsl = input.lsl;
  }
  if (present(input.instrument)) {
    study.instrument = input.instrument;
  }
  if (present(input.instrumentVerifiedUntil)) {
    study.instrumentVerifiedUntil = input.instrumentVerifiedUntil;
  }
  if (input.operatorNames !== undefined && input.operatorNames.some(present)) {
    study.operatorNames = [...input.operatorNames];
  }
  if ("conclusion" in input.result && present(input.result.conclusion)) {
    study.conclusion = input.result.conclusion;
  }
  return { meta: input.meta, paramName: input.paramName, unit: input.unit, chartType: "GRR", msa: study };
}

const VERDICT_RANK: Readonly<Record<Verdict, number>> = { acceptable: 0, conditional: 1, unacceptable: 2 };

export type SnapshotKind = "variable" | "attribute" | "grr";

/** Which of the three forms a snapshot has. */
export function snapshotKind(s: Snapshot): SnapshotKind {
  if (s.chartType === "GRR" || "msa" in s) {
    return "grr";
  }
  return "attribute" in s ? "attribute" : "variable";
}

function isGrr(s: Snapshot): s is GrrSnapshot {
  return snapshotKind(s) === "grr";
}

function isAttribute(s: Snapshot): s is AttributeSnapshot {
  return snapshotKind(s) === "attribute";
}

/** The verdicts that judge a gauge study: RANGE only by tolerance. */
export function grrVerdicts(result: GrrResult): Verdict[] {
  const found: (Verdict | undefined)[] =
    result.method === "RANGE" ? [result.verdictTol] : [result.verdictTv, result.verdictTol];
  return found.filter((v): v is Verdict => v !== undefined && Object.hasOwn(VERDICT_RANK, v));
}

/**
 * The summary column `status` of a protocol: the process status of a
 * variable chart, empty for an attribute chart, "grr-" and the worst verdict
 * of a gauge study (empty when it has none).
 */
export function protocolStatus(s: Snapshot): string {
  if (isGrr(s)) {
    const verdicts = grrVerdicts(s.msa.result);
    if (verdicts.length === 0) {
      return "";
    }
    const worst = verdicts.reduce((w, v) => (VERDICT_RANK[v] > VERDICT_RANK[w] ? v : w));
    return `grr-${worst}`;
  }
  if (isAttribute(s)) {
    return "";
  }
  return s.result.status;
}

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

/**
 * Whether a stored snapshot can be redrawn: it has `meta` and either a chart
 * result with a histogram and tolerances, or an attribute chart with points
 * and upper limits, or a gauge study whose result has a numeric GRR.
 */
export function isViewable(s: unknown): boolean {
  if (!isObject(s) || !isObject(s.meta)) {
    return false;
  }
  const { result, tolerances, attribute, msa } = s;
  if (isObject(result) && isObject(result.histogram) && isObject(tolerances)) {
    return true;
  }
  if (isObject(attribute) && Array.isArray(attribute.points) && Array.isArray(attribute.ucl)) {
    return true;
  }
  return isObject(msa) && isObject(msa.result) && typeof msa.result.grr === "number";
}
