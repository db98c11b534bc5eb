// The compact status line that stays in sight while typing: the figures a
// tablet user needs after each value, and the verdict on the last point.
import type { AttributeResult, ComputeResult } from "../../api/compute";
import { outOfTolerance, type Tolerances } from "./model";

export type LastVerdict =
  { kind: "beyond" } | { kind: "rule"; rule: string } | { kind: "outOfTolerance" } | { kind: "ok" };

export interface StatusLine {
  /** Points beyond the control limits (both charts of a pair). */
  beyond: number;
  points: number;
  /** The last point's number (from 1) and what it shows. */
  last: { no: number; verdict: LastVerdict } | null;
}

function verdictOf(
  index: number,
  outOfLimits: readonly number[],
  hits: readonly { rule: string; indices: number[] }[],
): LastVerdict | null {
  if (outOfLimits.includes(index)) {
    return { kind: "beyond" };
  }
  const hit = hits.find((h) => h.indices.includes(index));
  return hit !== undefined ? { kind: "rule", rule: hit.rule } : null;
}

/** The line of a variable chart; an individual value is also checked against the tolerance. */
export function variableLine(r: ComputeResult, tol: Tolerances | null, lastValue: number | null): StatusLine {
  const points = r.xValues.length;
  const i = points - 1;
  let verdict: LastVerdict = { kind: "ok" };
  if (i >= 0) {
    verdict = verdictOf(i, r.outOfLimitsX, r.ruleHitsX) ?? verdictOf(i, r.outOfLimitsR, r.ruleHitsR) ?? { kind: "ok" };
    if (verdict.kind === "ok" && r.n === 1 && tol !== null && lastValue !== null) {
      verdict = outOfTolerance(lastValue, tol) ? { kind: "outOfTolerance" } : verdict;
    }
  }
  return {
    beyond: new Set([...r.outOfLimitsX, ...r.outOfLimitsR]).size,
    points,
    last: i >= 0 ? { no: points, verdict } : null,
  };
}

export function attributeLine(r: AttributeResult): StatusLine {
  const a = r.attribute;
  const points = a.points.length;
  const i = points - 1;
  return {
    beyond: a.outOfLimits.length,
    points,
    last: i >= 0 ? { no: points, verdict: verdictOf(i, a.outOfLimits, a.ruleHits) ?? { kind: "ok" } } : null,
  };
}
