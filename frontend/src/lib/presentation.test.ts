import { describe, expect, it } from "vitest";
import { chartTypeLabel } from "./chart-types";
import { operatorLetter } from "./operators";
import { roleLabel } from "./roles";
import { STATUS_LEVELS, STATUS_LOOK, thresholdText } from "./status";

describe("status threshold text", () => {
  it("uses the defaults while the thresholds are unknown", () => {
    expect(STATUS_LEVELS.map((l) => thresholdText(l, null))).toEqual([
      "Cpk ≥ 1,67",
      "1,33 ≤ Cpk < 1,67",
      "1,00 ≤ Cpk < 1,33",
      "Cpk < 1,00",
    ]);
  });

  it("is built from the configured thresholds with 2 decimals", () => {
    const t = { excellent: 2, acceptable: 1.5, warning: 1.125 };
    expect(STATUS_LEVELS.map((l) => thresholdText(l, t))).toEqual([
      "Cpk ≥ 2,00",
      "1,50 ≤ Cpk < 2,00",
      "1,13 ≤ Cpk < 1,50",
      "Cpk < 1,13",
    ]);
  });

  it("hatches every status but excellent, closer as it worsens", () => {
    expect(STATUS_LEVELS.map((l) => STATUS_LOOK[l].hatch)).toEqual([null, 7, 4, 3]);
  });
});

describe("labels", () => {
  it.each([
    ["XR", "X̄-R (подгруппы, размах)"],
    ["U", "u-карта (несоответствий на единицу)"],
    ["GRR", "GRR"],
    ["toString", "toString"],
  ])("chart %s → %s", (code, label) => {
    expect(chartTypeLabel(code)).toBe(label);
  });

  it.each([
    [0, "A"],
    [25, "Z"],
    [26, "#27"],
    [-1, "#0"],
  ])("operator %i → %s", (index, letter) => {
    expect(operatorLetter(index)).toBe(letter);
  });

  it("names roles, and shows an unknown one as is", () => {
    expect(["controller", "engineer", "admin", "guest"].map(roleLabel)).toEqual([
      "Контролёр",
      "Инженер по качеству",
      "Администратор",
      "guest",
    ]);
  });
});
