// Chart computation: POST /api/compute (variable and attribute charts) and
// POST /api/detect (EWMA and CUSUM). Member names are those of the JSON.
import type { ApiClient } from "./client";

/** The process status of a capability answer. */
export type StatusLevel = "excellent" | "acceptable" | "warning" | "critical";

export type VariableChartType = "XMR" | "XR" | "XS" | "MER";
export type AttributeChartType = "P" | "NP" | "C" | "U";

/** Tolerance limits: null is "that side has no limit"; a missing member counts as 0 on the server. */
export interface Tolerances {
  nominal: number | null;
  usl: number | null;
  lsl: number | null;
}

/** The characteristic's distribution model: "normal", "auto" or a model code. */
export type Distribution = string;

/** Body of /api/compute for a variable chart. */
export interface ComputeRequest {
  chartType: VariableChartType;
  /** "XMR": the individual values in time order. */
  values?: number[];
  /** "XR", "XS", "MER": the subgroups in time order. */
  subgroups?: number[][];
  tolerances?: Tolerances;
  /** Requested histogram bins; 0 or absent: automatic. */
  bins?: number;
  /** Absent or "normal": the normal law, as always; otherwise the model answers capability. */
  distribution?: Distribution;
}

export interface NormalityCheck {
  performed: boolean;
  n: number;
  /** A²*; 0 when not performed. */
  a2star: number;
  /** Always 0.752. */
  critical: number;
  /** A²* ≤ 0.752; true when the test was not performed. */
  normal: boolean;
  /** Why the test was not performed. */
  note?: string;
}

export interface HistogramBin {
  lo: number;
  hi: number;
  count: number;
}

export interface NormalPoint {
  x: number;
  y: number;
}

export interface Histogram {
  binCount: number;
  bins: HistogramBin[] | null;
  /** The fitted normal curve scaled to counts; null when there is none. */
  normal: NormalPoint[] | null;
}

/** One run rule that fired, with every position (from 0) where it did. */
export interface RuleHit {
  rule: string;
  desc: string;
  indices: number[];
}

/** A variable control chart as the program sends it (positions count from 0). */
export interface ChartResult {
  chartType: VariableChartType;
  /** Subgroup size; 1 for "XMR". */
  n: number;
  xValues: number[];
  xBar: number;
  uclX: number;
  lclX: number;
  rValues: number[];
  rBar: number;
  uclR: number;
  /** null when the lower chart has no lower limit. */
  lclR: number | null;
  /** "MR", "R" or "S". */
  rLabel: string;
  sigmaHat: number;
  /** The capability figures are null when infinite or not a number. */
  cp: number | null;
  cpk: number | null;
  pp: number | null;
  ppk: number | null;
  ppmExpected: number | null;
  normality: NormalityCheck;
  /** Empty without a tolerance: capability is not graded. */
  status: StatusLevel | "";
  outOfLimitsX: number[];
  outOfLimitsR: number[];
  histogram: Histogram;
  ruleHitsX: RuleHit[];
  ruleHitsR: RuleHit[];
}

/**
 * The model a capability is judged on (any distribution but "normal"):
 * "percentile" indices of a fitted non-normal model, or the usual ones when
 * "auto" chose the normal law. Figures that are not finite come as null.
 */
export interface CapabilityModel {
  /** "normal", "lognormal", "weibull", "foldedNormal", "rayleigh", "boxCox", "johnson". */
  model: string;
  /** By name (mu, sigma, shape, scale, lambda, gamma, delta, xi); Johnson also has the text `family`. */
  parameters: Record<string, number | string | null>;
  a2: number | null;
  pValue: number | null;
  method: "percentile" | "normal";
  x0135: number | null;
  x50: number | null;
  x99865: number | null;
  pp: number | null;
  ppk: number | null;
  ppu: number | null;
  ppl: number | null;
  ppm: number | null;
}

/** One model tried; `reason` says why it could not be fitted. */
export interface ModelCandidate {
  model: string;
  a2: number | null;
  pValue: number | null;
  reason?: string;
}

/** The answer of /api/compute for a variable chart. */
export interface ComputeResult extends ChartResult {
  /** The written conclusion. */
  conclusion?: string;
  /** Present for any distribution but "normal". */
  capabilityModel?: CapabilityModel;
  candidates?: ModelCandidate[];
}

/** Body of /api/compute for an attribute chart. */
export interface AttributeRequest {
  chartType: AttributeChartType;
  counts: number[];
  /** "P", "U": the size of each sample. */
  sampleSizes?: number[];
  /** "NP": the one sample size. */
  sampleSize?: number;
}

/** An attribute control chart (p, np, c, u). */
export interface AttributeChartResult {
  chartType: AttributeChartType;
  points: number[];
  cl: number;
  /** Upper limit per point. */
  ucl: number[];
  /** Lower limit per point; null where the computed limit is negative. */
  lcl: (number | null)[];
  /** p̄ for "P" and "NP", c̄ for "C", ū for "U". */
  capabilityP: number;
  outOfLimits: number[];
  adequacyMsg?: string;
  ruleHits: RuleHit[];
}

/** The answer of /api/compute for an attribute chart. */
export interface AttributeResult {
  attribute: AttributeChartResult;
  conclusion: string;
}

/** Body of /api/detect: exactly one of values and subgroups. */
export interface DetectRequest {
  values?: number[];
  subgroups?: number[][];
  /** Absent: the centre line of the base chart. */
  target?: number;
  lambda?: number;
  l?: number;
  k?: number;
  h?: number;
}

export interface EWMAResult {
  lambda: number;
  l: number;
  target: number;
  sigma: number;
  z: number[];
  ucl: number[];
  lcl: number[];
  signals: number[];
}

export interface CUSUMResult {
  k: number;
  h: number;
  kAbs: number;
  hAbs: number;
  target: number;
  sigma: number;
  cPlus: number[];
  /** Positive numbers; drawn negated. */
  cMinus: number[];
  signals: number[];
}

/** The answer of /api/detect. */
export interface DetectResult {
  /** The base chart: "XMR", "XR" or "XS". */
  mode: string;
  target: number;
  sigmaHat: number;
  sigmaSeries: number;
  ewma: EWMAResult;
  cusum: CUSUMResult;
}

export function compute(api: ApiClient, req: ComputeRequest, signal?: AbortSignal): Promise<ComputeResult> {
  return api.post<ComputeResult>("/api/compute", req, signal);
}

export function computeAttribute(
  api: ApiClient,
  req: AttributeRequest,
  signal?: AbortSignal,
): Promise<AttributeResult> {
  return api.post<AttributeResult>("/api/compute", req, signal);
}

export function detect(api: ApiClient, req: DetectRequest, signal?: AbortSignal): Promise<DetectResult> {
  return api.post<DetectResult>("/api/detect", req, signal);
}
