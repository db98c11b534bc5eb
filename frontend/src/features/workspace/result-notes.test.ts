import { describe, expect, it } from "vitest";
import type { ComputeResult } from "../../api/compute";
import { RUNOUT_MODEL, XMR_VALUES, runoutResult, xmrResult } from "../../testing/protocol-fixtures";
import { resultNotes } from "./use-computation";

const NOT_NORMAL = { performed: true, n: 10, a2star: 1.2, critical: 0.752, normal: false };
const noTolerance = { cp: null, cpk: null, pp: null, ppk: null, ppmExpected: null, status: "" } as const;

describe("the notes of a variable answer", () => {
  it.each<[string, ComputeResult, readonly number[], string[]]>([
    // Null indices without a tolerance are no sign of equal values.
    ["no tolerance", xmrResult(noTolerance), XMR_VALUES, []],
    ["σ̂ = 0", xmrResult({ ...noTolerance, sigmaHat: 0 }), [5, 5, 5], ["σ̂ = 0: все значения равны"]],
    ["not normal, normal law", xmrResult({ normality: NOT_NORMAL }), XMR_VALUES, ["Распределение не нормально"]],
    // The fitted model answers the failed normality test.
    ["not normal, fitted model", { ...runoutResult(), normality: NOT_NORMAL }, XMR_VALUES, []],
    [
      "no model passes",
      { ...runoutResult(), capabilityModel: { ...RUNOUT_MODEL, pValue: 0.01 } },
      XMR_VALUES,
      ["Ни одна модель распределения не прошла проверку"],
    ],
  ])("%s", (_, result, values, starts) => {
    const notes = resultNotes(result, values).map((n) => n.text);
    expect(notes).toHaveLength(starts.length);
    starts.forEach((s, i) => expect(notes[i]).toContain(s));
  });
});
