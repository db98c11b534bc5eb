import { describe, expect, it } from "vitest";
import type { GrrResult } from "../api/msa";
import { META, XMR_VALUES, anovaResult, pChart, rangeResult, xmrResult } from "../testing/protocol-fixtures";
import {
  attributeSnapshot,
  grrSnapshot,
  isViewable,
  protocolMeta,
  protocolStatus,
  variableSnapshot,
  type Snapshot,
} from "./snapshot";

const TOL = { nominal: 10, usl: 10.1, lsl: 9.9 };
const EVENT = {
  id: 7,
  sessionId: 3,
  pointIndex: 5,
  eventType: "Переналадка",
  comment: "резец",
  createdBy: "Иванов И. И.",
  createdAt: "2026-12-15T10:00:00Z",
};

describe("protocol meta", () => {
  it("takes the configuration's signature fields only when they are not blank", () => {
    const meta = protocolMeta(META, { signAuthorRole: " Инженер ОТК ", signCheckerRole: "  ", signCheckerName: "" });
    expect(meta).toEqual({ ...META, signAuthorRole: "Инженер ОТК" });
    expect(Object.keys(protocolMeta(META, null))).toEqual(Object.keys(META));
  });
});

describe("variable snapshot", () => {
  it("keeps values, tolerances and the whole answer; events only when there are any, with their five members", () => {
    const result = xmrResult();
    const s = variableSnapshot({
      meta: META,
      paramName: "Диаметр",
      unit: "мм",
      chartType: "XMR",
      values: XMR_VALUES,
      subgroups: [[1, 2]],
      tolerances: TOL,
      result,
      events: [EVENT],
    });
    expect(Object.keys(s).sort()).toEqual(
      ["chartType", "events", "meta", "paramName", "phase", "result", "tolerances", "unit", "values"].sort(),
    );
    expect(s.result).toBe(result);
    expect(s.events).toEqual([
      {
        pointIndex: 5,
        eventType: "Переналадка",
        comment: "резец",
        createdBy: "Иванов И. И.",
        createdAt: "2026-12-15T10:00:00Z",
      },
    ]);
    const quiet = variableSnapshot({ ...s, events: [] });
    expect("events" in quiet).toBe(false);
  });

  it("keeps the complete subgroups of a subgroup chart", () => {
    const subgroups = [
      [1, 2, 3],
      [4, 5, 6],
    ];
    const s = variableSnapshot({
      meta: META,
      paramName: "Д",
      unit: "",
      chartType: "XR",
      values: subgroups.flat(),
      subgroups,
      tolerances: TOL,
      result: xmrResult({ chartType: "XR", n: 3 }),
    });
    expect(s.subgroups).toEqual(subgroups);
    expect(s.values).toEqual([1, 2, 3, 4, 5, 6]);
  });
});

describe("phase of a snapshot", () => {
  const baseline = {
    id: 4,
    createdAt: "2026-12-01T09:00:00Z",
    createdBy: "Петров",
    reason: "процесс стабилен",
    points: 25,
    chartType: "XMR",
    subgroupSize: 1,
    cl: 10,
    sigma: 0.01,
    ucl: 10.03,
    lcl: 9.97,
    clR: 0.011,
    uclR: 0.037,
    lclR: null,
    characteristicId: 2,
    excluded: [],
    source: "черновик",
    retiredAt: null,
    retiredBy: null,
    retireReason: null,
  };
  const input = {
    meta: META,
    paramName: "Диаметр",
    unit: "мм",
    chartType: "XMR" as const,
    values: XMR_VALUES,
    tolerances: TOL,
  };

  it("keeps the baseline of a Phase II answer and says Phase I otherwise", () => {
    const fixed = variableSnapshot({ ...input, result: xmrResult({ phase: "II", baseline }) });
    expect(fixed.phase).toBe("II");
    expect(fixed.baseline).toEqual(baseline);
    const own = variableSnapshot({ ...input, result: xmrResult({ phase: "I", baseline: null }) });
    expect(own.phase).toBe("I");
    expect(own).not.toHaveProperty("baseline");
    const p = attributeSnapshot({
      meta: META,
      paramName: "Риски",
      unit: "",
      chartType: "P",
      attribute: pChart(),
      counts: [1, 2],
      sampleSizes: [50, 60],
      phase: "II",
      baseline: { ...baseline, chartType: "P", cl: 0.02, sigma: null, ucl: null, lcl: null, clR: null, uclR: null },
    });
    expect(p.phase).toBe("II");
    expect(p.baseline?.cl).toBe(0.02);
  });
});

describe("attribute snapshot", () => {
  const base = {
    meta: META,
    paramName: "Риски",
    unit: "",
    attribute: pChart(),
    counts: [1, 2],
    sampleSizes: [50, 60],
    sampleSize: 50,
  };
  it.each([
    ["P", ["sampleSizes"], ["sampleSize"]],
    ["U", ["sampleSizes"], ["sampleSize"]],
    ["NP", ["sampleSize"], ["sampleSizes"]],
    ["C", [], ["sampleSize", "sampleSizes"]],
  ] as const)("%s keeps %j and drops %j", (chartType, kept, dropped) => {
    const s = attributeSnapshot({ ...base, chartType, conclusion: "Вывод." });
    for (const k of kept) expect(s).toHaveProperty(k);
    for (const k of dropped) expect(s).not.toHaveProperty(k);
    expect(s.attribute.conclusion).toBe("Вывод.");
    expect(s.counts).toEqual([1, 2]);
  });

  it("attaches no conclusion when the answer had none, and leaves the answer's chart untouched", () => {
    const attribute = pChart();
    const s = attributeSnapshot({ ...base, attribute, chartType: "P", conclusion: "" });
    expect(s.attribute).not.toHaveProperty("conclusion");
    s.attribute.conclusion = "x";
    expect(attribute).not.toHaveProperty("conclusion");
  });
});

describe("gauge R&R snapshot", () => {
  it("keeps the crossed data, the tolerance pair, the names and the answer's conclusion", () => {
    const result = anovaResult();
    const s = grrSnapshot({
      meta: META,
      paramName: "Длина",
      unit: "мм",
      method: "ANOVA",
      data: [[[1, 2]]],
      a: [1],
      usl: 10.6,
      lsl: 9.6,
      instrument: "  ",
      instrumentVerifiedUntil: "2027-01-01",
      result,
      operatorNames: ["Петров", ""],
    });
    expect(s.chartType).toBe("GRR");
    expect(s.msa).toEqual({
      method: "ANOVA",
      data: [[[1, 2]]],
      usl: 10.6,
      lsl: 9.6,
      instrumentVerifiedUntil: "2027-01-01",
      result,
      operatorNames: ["Петров", ""],
      conclusion: result.conclusion,
    });
  });

  it("keeps a and b for the range method and drops a half tolerance and blank names", () => {
    const s = grrSnapshot({
      meta: META,
      paramName: "Длина",
      unit: "мм",
      method: "RANGE",
      a: [1, 2],
      b: [1.1, 2.1],
      usl: 3,
      lsl: null,
      instrument: "Микрометр № 5",
      result: rangeResult(),
      operatorNames: [" ", ""],
    });
    expect(s.msa).toEqual({
      method: "RANGE",
      a: [1, 2],
      b: [1.1, 2.1],
      instrument: "Микрометр № 5",
      result: rangeResult(),
    });
  });
});

describe("protocol status", () => {
  const variable = variableSnapshot({
    meta: META,
    paramName: "Д",
    unit: "",
    chartType: "XMR",
    values: XMR_VALUES,
    tolerances: TOL,
    result: xmrResult({ status: "warning" }),
  });
  const attribute = attributeSnapshot({
    meta: META,
    paramName: "Р",
    unit: "",
    chartType: "C",
    attribute: pChart(),
    counts: [1, 2],
  });
  const grrOf = (result: GrrResult) =>
    grrSnapshot({ meta: META, paramName: "Д", unit: "", method: result.method, result });

  it.each([
    ["variable: the result's status", variable, "warning"],
    ["attribute: empty", attribute, ""],
    [
      "TV worse than tolerance",
      grrOf(anovaResult({ verdictTv: "unacceptable", verdictTol: "conditional" })),
      "grr-unacceptable",
    ],
    [
      "tolerance worse than TV",
      grrOf(anovaResult({ verdictTv: "acceptable", verdictTol: "conditional" })),
      "grr-conditional",
    ],
    [
      "TV alone without a tolerance",
      grrOf(anovaResult({ verdictTv: "acceptable", verdictTol: undefined })),
      "grr-acceptable",
    ],
    ["RANGE: the tolerance verdict only", grrOf(rangeResult({ verdictTol: "acceptable" })), "grr-acceptable"],
    ["RANGE without a verdict: empty", grrOf(rangeResult()), ""],
  ] as [string, Snapshot, string][])("%s", (_name, s, status) => {
    expect(protocolStatus(s)).toBe(status);
  });
});

describe("viewability", () => {
  const meta = { protocolNo: "1" };
  it.each([
    ["variable chart", { meta, result: { histogram: {} }, tolerances: {} }, true],
    ["variable chart without tolerances", { meta, result: { histogram: {} } }, false],
    ["variable chart without histogram", { meta, result: {}, tolerances: {} }, false],
    ["attribute chart", { meta, attribute: { points: [], ucl: [] } }, true],
    ["attribute chart without limits", { meta, attribute: { points: [1] } }, false],
    ["gauge study", { meta, msa: { result: { grr: 0 } } }, true],
    ["gauge study with a text grr", { meta, msa: { result: { grr: "0,1" } } }, false],
    ["no meta", { result: { histogram: {} }, tolerances: {} }, false],
    ["meta is a text", { meta: "x", msa: { result: { grr: 1 } } }, false],
    ["an array", [], false],
    ["null", null, false],
    ["a text", "{}", false],
  ])("%s → %s", (_name, s, viewable) => {
    expect(isViewable(s)).toBe(viewable);
  });
});
