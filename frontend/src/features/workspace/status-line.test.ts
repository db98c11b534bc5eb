import { expect, test } from "vitest";
import type { ComputeResult } from "../../api/compute";
import { variableLine } from "./status-line";

const base = {
  n: 1,
  xValues: [10, 10.02, 9.98, 10.01, 10.2],
  outOfLimitsX: [] as number[],
  outOfLimitsR: [] as number[],
  ruleHitsX: [] as ComputeResult["ruleHitsX"],
  ruleHitsR: [] as ComputeResult["ruleHitsR"],
} as unknown as ComputeResult;
const tol = { nominal: 10, lsl: 9.9, usl: 10.1 };

test.each([
  ["in order", {}, 10.05, { kind: "ok" }],
  ["beyond the limits of X", { outOfLimitsX: [4] }, 10.05, { kind: "beyond" }],
  ["beyond the limits of MR only", { outOfLimitsR: [4] }, 10.05, { kind: "beyond" }],
  [
    "in a run of a rule",
    { ruleHitsX: [{ rule: "2", desc: "", indices: [2, 3, 4] }] },
    10.05,
    { kind: "rule", rule: "2" },
  ],
  ["within the limits but out of tolerance", {}, 10.2, { kind: "outOfTolerance" }],
] as const)("the last point %s", (_, over, last, verdict) => {
  const line = variableLine({ ...base, ...over } as ComputeResult, tol, last);
  expect(line.last).toEqual({ no: 5, verdict });
  expect(line.points).toBe(5);
});

test("a point beyond the limits of both charts counts once", () => {
  expect(variableLine({ ...base, outOfLimitsX: [1, 4], outOfLimitsR: [1, 2] }, tol, 10).beyond).toBe(3);
});
