// The fixed examples the learning illustrations draw.

/** Ten shaft lengths, mm, in the order they were made; the eighth lies beyond UCL. */
export const EXAMPLE_VALUES: readonly number[] = [594.8, 595.3, 594.6, 595.1, 595.4, 594.9, 595.2, 599.0, 595.0, 594.7];

export const EXAMPLE_TOLERANCE = { lsl: 588, usl: 602 } as const;

export interface XmrLimits {
  cl: number;
  ucl: number;
  lcl: number;
  /** Moving ranges; the first point has none. */
  mr: (number | null)[];
  mrBar: number;
  uclMr: number;
}

/** X-MR limits: mean ± 2,66 · MR̄ and 3,267 · MR̄ for the ranges. */
export function xmrLimits(values: readonly number[]): XmrLimits {
  const mr = values.map((v, i) => (i === 0 ? null : Math.abs(v - (values[i - 1] as number))));
  const ranges = mr.filter((r): r is number => r !== null);
  const mrBar = ranges.reduce((s, r) => s + r, 0) / ranges.length;
  const cl = values.reduce((s, v) => s + v, 0) / values.length;
  return { cl, ucl: cl + 2.66 * mrBar, lcl: cl - 2.66 * mrBar, mr, mrBar, uclMr: 3.267 * mrBar };
}

/** Cpk values of the status example. */
export const EXAMPLE_CPK: readonly number[] = [1.83, 1.45, 1.15, 0.82];

/** Shares of the total variation, %, of a gauge study whose %GRR is 63,1 (squares add up: GRR² = EV² + AV², TV² = GRR² + PV²). */
export const EXAMPLE_SHARES: readonly { name: string; pct: number }[] = [
  { name: "EV (сходимость)", pct: 55.0 },
  { name: "AV (воспроизв.)", pct: 30.9 },
  { name: "GRR", pct: 63.1 },
  { name: "PV (детали)", pct: 77.6 },
];
