import { describe, expect, it } from "vitest";
import { formatRunLength, runLengthText } from "./run-length";

// Intl writes a no-break space between thousand groups.
const nb = (s: string) => s.replace(/ /g, "\u00a0");

describe("formatRunLength", () => {
  it.each<[number | null | undefined, string]>([
    [1, "1,0"],
    [9.2777, "9,3"],
    [9.96, "10"],
    [91.7528, "92"],
    [465.44, "465"],
    [370.4, "370"],
    [12_345.6, nb("12 346")],
    [999_999.4, nb("999 999")],
    [999_999.6, "1 млн"],
    [2_650_000, "2,7 млн"],
    [0.5, "—"],
    [Number.POSITIVE_INFINITY, "—"],
    [Number.NaN, "—"],
    [null, "—"],
  ])("%s → %s", (arl, shown) => {
    expect(formatRunLength(arl)).toBe(shown);
  });
});

describe("runLengthText", () => {
  it("names both figures in the sentence of the settings", () => {
    expect(runLengthText(91.7528, 9.2777)).toBe(
      "ложная тревога в среднем раз в ~92 точек; сдвиг на 1σ замечается в среднем за ~9,3 точек",
    );
  });
});
