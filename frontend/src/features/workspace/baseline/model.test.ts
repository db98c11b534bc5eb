import { describe, expect, it } from "vitest";
import { chartData, planBaseline, type ChartData, type ExcludedRow } from "./model";
import { T } from "./texts";

const XMR: ChartData = { chartType: "XMR", values: [1, 2, 3, 4, 5, 6], points: 6 };
const REASON = "процесс стабилен";

describe("baseline plan", () => {
  it("sends the chosen stretch with excluded points as positions within it", () => {
    const rows: ExcludedRow[] = [{ point: "4", reason: " выброс " }];
    const plan = planBaseline(XMR, "2", "5", rows, REASON);
    expect(plan.problems).toEqual([]);
    expect(plan.used).toBe(3);
    expect(plan.request).toEqual({
      chartType: "XMR",
      values: [2, 3, 4, 5],
      excluded: [{ index: 2, reason: "выброс" }],
      reason: REASON,
    });
  });

  it("cuts subgroups and attribute samples alike, keeping the one sample size", () => {
    const np: ChartData = { chartType: "NP", counts: [1, 2, 3], sampleSize: 50, points: 3 };
    expect(planBaseline(np, "2", "3", [], REASON).request).toEqual({
      chartType: "NP",
      counts: [2, 3],
      sampleSize: 50,
      excluded: [],
      reason: REASON,
    });
    const p: ChartData = { chartType: "P", counts: [1, 2, 3], sampleSizes: [40, 50, 60], points: 3 };
    expect(planBaseline(p, "1", "2", [], REASON).request?.sampleSizes).toEqual([40, 50]);
  });

  it.each([
    ["0", "6", [], [T.badRange(6)]],
    ["3", "2", [], [T.badRange(6)]],
    ["1", "7", [], [T.badRange(6)]],
    ["2", "5", [{ point: "6", reason: "x" }], [T.badExcluded("6")]],
    ["1", "6", [{ point: "abc", reason: "x" }], [T.badExcluded("abc")]],
    [
      "1",
      "6",
      [
        { point: "3", reason: "x" },
        { point: "3", reason: "y" },
      ],
      [T.repeatedExcluded(3)],
    ],
    ["1", "6", [{ point: "3", reason: "  " }], [T.noReason(3)]],
  ] as const)("from %s to %s excluding %j: refused with %j", (from, to, rows, problems) => {
    const plan = planBaseline(XMR, from, to, rows, REASON);
    expect(plan.problems).toEqual(problems);
    expect(plan.request).toBeNull();
  });

  it("waits for a reason of five characters", () => {
    expect(planBaseline(XMR, "1", "6", [], " abcd ").request).toBeNull();
    expect(planBaseline(XMR, "1", "6", [], "abcde").request).not.toBeNull();
  });
});

describe("chart data", () => {
  it("takes the subgroups of a subgroup chart and the values of X-MR", () => {
    const sub = [
      [1, 2],
      [3, 4],
    ];
    expect(chartData({ result: { chartType: "XR" }, values: [1, 2, 3, 4], subgroups: sub }, null)).toEqual({
      chartType: "XR",
      subgroups: sub,
      points: 2,
    });
    expect(chartData({ result: { chartType: "XMR" }, values: [1, 2, 3], subgroups: null }, null)?.points).toBe(3);
    expect(chartData(null, null)).toBeNull();
  });
});
