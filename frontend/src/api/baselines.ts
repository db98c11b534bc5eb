// Fixed control limits: the baselines of a characteristic
// (GET/POST /api/characteristics/{id}/baselines) and their retirement
// (POST /api/baselines/{id}/retire). Member names are those of the JSON.
import type { ApiClient } from "./client";

/** A point left out of a baseline, with the reason (index from 0). */
export interface ExcludedPoint {
  index: number;
  reason: string;
}

/**
 * A baseline: the figures a chart is judged against in Phase II. Attribute
 * baselines keep p̄, ū or c̄ in `cl` and have no σ̂ or limits.
 */
export interface Baseline {
  id: number;
  createdAt: string;
  createdBy: string;
  reason: string;
  points: number;
  chartType: string;
  subgroupSize: number;
  cl: number;
  sigma: number | null;
  ucl: number | null;
  lcl: number | null;
  clR: number | null;
  uclR: number | null;
  lclR: number | null;
  characteristicId: number;
  excluded: ExcludedPoint[];
  /** The protocol number the values came from, or "черновик". */
  source: string;
  /** null while the baseline is in force. */
  retiredAt: string | null;
  retiredBy: string | null;
  retireReason: string | null;
}

/** The chart's data as /api/compute takes it, with the excluded points and the reason. */
export interface NewBaseline {
  chartType: string;
  values?: number[];
  subgroups?: number[][];
  counts?: number[];
  sampleSizes?: number[];
  sampleSize?: number;
  excluded: ExcludedPoint[];
  reason: string;
  source?: string;
}

/** Newest first. */
export function listBaselines(api: ApiClient, characteristicId: number): Promise<Baseline[]> {
  return api.get<Baseline[]>(`/api/characteristics/${characteristicId}/baselines`);
}

export function createBaseline(api: ApiClient, characteristicId: number, b: NewBaseline): Promise<Baseline> {
  return api.post<Baseline>(`/api/characteristics/${characteristicId}/baselines`, b);
}

export function retireBaseline(api: ApiClient, id: number, reason: string): Promise<Baseline> {
  return api.post<Baseline>(`/api/baselines/${id}/retire`, { reason });
}

/** The baseline in force: the newest one not retired. */
export function activeBaseline(list: readonly Baseline[]): Baseline | null {
  return list.find((b) => b.retiredAt === null) ?? null;
}
