import { describe, expect, test } from "vitest";
import { placeRows, suggestChoice } from "./plan";

describe("placeRows", () => {
  const cells = ["1", "2", "", "", "3", "", "", ""];
  test.each([
    [
      "append: after the last row holding data, empty rows between kept",
      "append",
      ["1", "2", "", "", "3", "", "7", "8"],
    ],
    ["replace: only the new rows", "replace", ["7", "8"]],
  ] as const)("%s", (_, placement, want) => {
    expect(placeRows(cells, 2, [["7", "8"]], placement)).toEqual(want);
  });

  test("an empty grid takes the rows from the top", () => {
    expect(placeRows(["", "", "", ""], 1, [["5"]], "append")).toEqual(["5"]);
  });
});

describe("suggestChoice", () => {
  const comma = { decimal: ",", thousands: "none" } as const;
  const log = {
    rows: [
      ["№", "Время", "До", "После"],
      ["1", "10:00", "10,01", "10,02"],
      ["2", "10:05", "9,98", "9,99"],
      ["3", "10:10", "1 000,5", "10,03"],
    ],
    lines: [1, 2, 3, 4],
  };
  test.each([
    [
      "one grid column: the first value column, not the running number or the time",
      1,
      "individuals",
      {
        kind: "columns",
        columns: [2],
      },
    ],
    ["two grid columns: both value columns", 2, "attribute", { kind: "columns", columns: [2, 3] }],
    ["a subgroup grid wider than the values: one column cut", 5, "subgroups", { kind: "cut", column: 2, size: 5 }],
  ] as const)("%s", (_, cols, kind, want) => {
    expect(suggestChoice(log, true, { ...comma, thousands: "space" }, cols, kind)).toEqual(want);
  });
});
