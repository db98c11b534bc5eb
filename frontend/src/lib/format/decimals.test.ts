import { describe, expect, it } from "vitest";
import { computedDecimals, figureDecimals, storedDecimals, type DecimalsSource } from "./decimals";

describe("figureDecimals", () => {
  it.each<[string, DecimalsSource, number]>([
    ["the passport's setting wins over a finer tolerance", { decimals: 1, lsl: 9.95, usl: 10.05 }, 1],
    ["the passport's 0 is a setting, not a missing one", { decimals: 0, lsl: 9.95, usl: 10.05, resolution: 0.001 }, 0],
    ["a passport setting above 6 is held at 6", { decimals: 9 }, 6],
    ["the tolerance as stored: 9,95 … 10,05 has 2", { decimals: null, lsl: 9.95, usl: 10.05 }, 2],
    ["the finer limit counts", { lsl: 9.9, usl: 10.125 }, 3],
    ["a finer resolution wins over the tolerance", { lsl: 9.95, usl: 10.05, resolution: 0.001 }, 3],
    ["a coarser resolution leaves the tolerance's", { lsl: 9.95, usl: 10.05, resolution: 0.1 }, 2],
    ["a resolution without a tolerance", { resolution: 0.005, values: ["1,1234567"] }, 3],
    ["one-sided: the one limit", { lsl: null, usl: 0.0125 }, 4],
    ["whole limits give whole figures", { lsl: 10, usl: 20, values: ["15,25"] }, 0],
    ["else the most decimals typed", { values: ["10,1", "10,025", "x", ""] }, 3],
    ["typed trailing zeros count", { values: ["10,500"] }, 3],
    ["typed decimals held at 6", { values: ["0,12345678"] }, 6],
    ["stored values count too", { values: [0.5, 0.25] }, 2],
    ["nothing to go by", { values: ["abc"] }, 3],
    ["a tiny limit in exponent form", { lsl: -2.5e-5, usl: 2.5e-5 }, 6],
  ])("%s", (_, src, want) => {
    expect(figureDecimals(src)).toBe(want);
  });

  it("reads a stored number's shortest form", () => {
    expect([9.95, 10, 10.05, 1e-7, 1.5e-7, -0.125, Number.NaN].map(storedDecimals)).toEqual([2, 0, 2, 7, 8, 3, 0]);
  });

  it("gives computed figures one decimal more, at least 3 and at most 6", () => {
    expect([0, 2, 3, 5, 6].map(computedDecimals)).toEqual([3, 3, 4, 6, 6]);
  });
});
