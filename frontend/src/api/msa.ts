// Measurement system studies: POST /api/msa/grr (gauge R&R) and
// POST /api/msa/stability. Member names are those of the JSON.
import type { ApiClient } from "./client";
import type { ChartResult } from "./compute";

/** The verdict of a gauge study. */
export type Verdict = "acceptable" | "conditional" | "unacceptable";

export type GrrMethod = "ARM" | "ANOVA" | "RANGE";

/** Body of /api/msa/grr. */
export interface GrrRequest {
  method: GrrMethod;
  /** "ARM", "ANOVA": [part][operator][trial]. */
  data?: number[][][];
  /** "RANGE": one measurement of each part by operator A … */
  a?: number[];
  /** … and by operator B. */
  b?: number[];
  /** Both or neither. */
  usl?: number;
  lsl?: number;
  /** Operator names in data order; echoed in the answer. */
  operatorNames?: string[];
}

export interface OperatorBlock {
  index: number;
  /** "A", "B" or "C". */
  label: string;
  /** r lists (one per trial) of p values (one per part). */
  trials: number[][];
  means: number[];
  ranges: number[];
  mean: number;
  rangeAvg: number;
}

/** The filled-in data form of a crossed study with its control checks. */
export interface CollectionSheet {
  parts: number;
  operators: number;
  trials: number;
  ops: OperatorBlock[];
  partMeans: number[];
  partRanges: number[];
  rBarBar: number;
  xBarBar: number;
  xDiff: number;
  rp: number;
  d4: number;
  uclR: number;
  /** [part, operator] cells (from 0) whose range exceeds uclR. */
  outOfCtl: [number, number][];
  a2: number;
  uclX: number;
  lclX: number;
  partsOutsideX: number;
  k1: number;
  k2: number;
  k3: number;
}

/** The answer for "ARM" and "ANOVA". */
export interface GrrCrossedResult {
  method: "ARM" | "ANOVA";
  ev: number;
  av: number;
  int: number;
  grr: number;
  pv: number;
  tv: number;
  pctEv: number;
  pctAv: number;
  pctInt: number;
  pctGrr: number;
  pctPv: number;
  ndc: number;
  ndcFloor: number;
  ndcOk: boolean;
  verdictTv: Verdict;
  /** Left out without a tolerance. */
  pctGrrTol?: number;
  verdictTol?: Verdict;
  /** ANOVA mean squares; left out when 0 (always for "ARM"). */
  msParts?: number;
  msOperators?: number;
  msInteraction?: number;
  msError?: number;
  /** Present (true) only when the interaction was pooled into the error. */
  pooled?: boolean;
  distinctValues: number;
  resolution?: number;
  sheet: CollectionSheet | null;
  operatorNames?: string[];
  conclusion?: string;
}

/** The answer for "RANGE". */
export interface GrrRangeResult {
  method: "RANGE";
  rBar: number;
  d2star: number;
  grr: number;
  pctGrrTol?: number;
  verdictTol?: Verdict;
  operatorNames?: string[];
}

/** The answer of /api/msa/grr; `method` tells the two forms apart. */
export type GrrResult = GrrCrossedResult | GrrRangeResult;

/** Body of /api/msa/stability: groups of repeated measurements of a reference. */
export interface StabilityRequest {
  groups: number[][];
  reference?: number | null;
}

export interface StabilitySignal {
  /** "X" or "R". */
  series: string;
  /** "LIMIT" or a run-rule code. */
  rule: string;
  desc: string;
  indices: number[];
}

/** The chart of a stability study: capability figures are null, status empty. */
export type StabilityChart = Omit<ChartResult, "status"> & { status: ChartResult["status"] | "" };

export interface StabilityResult {
  chart: StabilityChart;
  groupCount: number;
  trialsPerGroup: number;
  reference?: number;
  schemeOk: boolean;
  stable: boolean;
  signals: StabilitySignal[];
}

export function grr(api: ApiClient, req: GrrRequest, signal?: AbortSignal): Promise<GrrResult> {
  return api.post<GrrResult>("/api/msa/grr", req, signal);
}

export function stability(api: ApiClient, req: StabilityRequest, signal?: AbortSignal): Promise<StabilityResult> {
  return api.post<StabilityResult>("/api/msa/stability", req, signal);
}
