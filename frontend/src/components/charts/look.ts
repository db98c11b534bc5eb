// Colours and markers every chart uses (the same values as the look's tokens).
import { formatNumber } from "../../lib/numbers";

export const COLOR = {
  point: "#2E3440",
  out: "#C0392B",
  rule: "#E0982E",
  cl: "#111111",
  limit: "#2F5DA8",
  tolerance: "#C0392B",
  curve: "#8A8F98",
  bar: "#9AA7BD",
  muted: "#5B6270",
  border: "#D5D9E0",
} as const;

/** A filled diagonal cross: out-of-limit points. */
export const CROSS = "path://M2,0 L5,3 L8,0 L10,2 L7,5 L10,8 L8,10 L5,7 L2,10 L0,8 L3,5 L0,2 Z";

/** Above this many points the lines are drawn without per-point markers and are sampled. */
export const LARGE = 2000;

export const fmt2 = (v: number | null | undefined) => formatNumber(v, 2);
export const fmt3 = (v: number | null | undefined) => formatNumber(v, 3);

/** [min, max] of the finite numbers, widened by `frac` of the span (of |max| when the span is 0; by 1 when both are 0). */
export function paddedRange(nums: Iterable<number | null | undefined>, frac: number): [number, number] | null {
  let lo = Infinity;
  let hi = -Infinity;
  for (const v of nums) {
    if (typeof v === "number" && Number.isFinite(v)) {
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
  }
  if (lo > hi) {
    return null;
  }
  const span = hi - lo;
  const pad = (span > 0 ? span : Math.abs(hi) > 0 ? Math.abs(hi) : 1 / frac) * frac;
  return [lo - pad, hi + pad];
}

export type Marker = "out" | "rule" | "plain";

/** The marker of each point: out of limits wins over a rule hit. */
export function markers(
  count: number,
  outOfLimits: readonly number[],
  ruleHits: readonly { indices: readonly number[] }[] | null,
): Marker[] {
  const m: Marker[] = new Array<Marker>(count).fill("plain");
  for (const h of ruleHits ?? []) {
    for (const i of h.indices) {
      if (i >= 0 && i < count) m[i] = "rule";
    }
  }
  for (const i of outOfLimits) {
    if (i >= 0 && i < count) m[i] = "out";
  }
  return m;
}

/** Scatter data of the points with the given marker, as [category index, value]. */
export function pointsWith(
  values: readonly (number | null)[],
  marks: readonly Marker[],
  which: Marker,
  offset = 0,
): [number, number][] {
  const out: [number, number][] = [];
  marks.forEach((m, i) => {
    const v = values[i];
    if (m === which && typeof v === "number") out.push([i + offset, v]);
  });
  return out;
}
