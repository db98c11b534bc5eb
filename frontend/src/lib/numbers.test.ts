import { describe, expect, it } from "vitest";
import { formatNumber, formatShort } from "./numbers";

// Intl writes a no-break space between thousand groups.
const nb = (s: string) => s.replace(/ /g, "\u00a0");

describe("formatNumber", () => {
  it.each<[number | null | undefined, number | undefined, string]>([
    [1234.5, undefined, nb("1 234,500")],
    [12345678.9, 2, nb("12 345 678,90")],
    [0.1235, 3, "0,124"],
    [-1.5, 1, "-1,5"],
    [-0.0004, 3, "0,000"],
    [7, 0, "7"],
    [null, 3, "—"],
    [undefined, 3, "—"],
    [Number.NaN, 3, "—"],
    [Number.POSITIVE_INFINITY, 2, "—"],
  ])("%s with %s decimals → %s", (value, decimals, shown) => {
    expect(formatNumber(value, decimals)).toBe(shown);
  });
});

describe("formatShort", () => {
  it.each<[number | null | undefined, string]>([
    [10.05, "10,05"],
    [10, "10"],
    [0.1234567, "0,123457"],
    [-2.5e-7, "0"],
    [1500.25, nb("1 500,25")],
    [null, "—"],
    [Number.NEGATIVE_INFINITY, "—"],
  ])("%s → %s", (value, shown) => {
    expect(formatShort(value)).toBe(shown);
  });
});
