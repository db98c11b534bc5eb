import { describe, expect, test } from "vitest";
import { columnHeaders, gridColumns, planAttribute, planVariable, tolerancesOf } from "./model";

describe("columns and tolerances", () => {
  test.each([
    ["XMR", 5, 1, ["значение"]],
    ["XR", 3, 3, ["x1", "x2", "x3"]],
    ["P", 50, 2, ["объём nᵢ", "несоотв. Dᵢ"]],
    ["U", 1, 2, ["единиц nᵢ", "несоотв. cᵢ"]],
    ["NP", 50, 1, ["несоотв. Dᵢ"]],
    ["C", 1, 1, ["несоотв. cᵢ"]],
  ] as const)("%s n=%i", (code, n, cols, headers) => {
    expect(gridColumns(code, n)).toBe(cols);
    expect(columnHeaders(code, cols)).toEqual(headers);
  });

  test("a missing side stays null; the nominal defaults to the middle of two limits", () => {
    expect(tolerancesOf({ nominal: null, lsl: 1, usl: 3 })).toEqual({ nominal: 2, usl: 3, lsl: 1 });
    expect(tolerancesOf({ nominal: 0, lsl: null, usl: 0.03 })).toEqual({ nominal: 0, usl: 0.03, lsl: null });
    expect(tolerancesOf({ nominal: null, lsl: null, usl: null })).toEqual({ nominal: null, usl: null, lsl: null });
  });
});

describe("planVariable", () => {
  test.each([
    [["1"], ["Нужно ≥ 5 значений (ТЗ §8). Введено: 1."], null],
    [["1", "x", "2,5", "", "3", "4"], ["Нужно ≥ 5 значений (ТЗ §8). Введено: 4."], [1, 2.5, 3, 4]],
    [["1", "2", "3", "4", "5"], [], [1, 2, 3, 4, 5]],
  ])("X-MR %j", (cells, notes, values) => {
    const plan = planVariable("XMR", cells, 1);
    expect(plan.notes.map((n) => n.text)).toEqual(notes);
    expect(plan.data).toEqual(values === null ? null : { chartType: "XMR", values });
  });

  test("subgroups: blank rows skipped, partial rows listed and excluded", () => {
    const cells = ["1", "2", "3", "", "", "", "abc", "", "", "4", "5", "6", "7", "8", ""];
    const plan = planVariable("XR", cells, 3);
    expect(plan.notes.map((n) => n.text)).toEqual([
      "Подгруппы заполнены частично и исключены из расчёта: строки 3, 5 (ТЗ §12).",
    ]);
    expect(plan.data).toEqual({
      chartType: "XR",
      subgroups: [
        [1, 2, 3],
        [4, 5, 6],
      ],
    });
    expect(plan.values).toEqual([1, 2, 3, 4, 5, 6, 7, 8]);
  });

  test("fewer than two complete subgroups: note and no request", () => {
    expect(planVariable("XS", ["1", "2", "3", "4", "", ""], 2)).toMatchObject({
      notes: [],
      data: {
        subgroups: [
          [1, 2],
          [3, 4],
        ],
      },
    });
    const one = planVariable("XS", ["1", "2", "3", ""], 2);
    // What was left out is a warning; what is still needed is a neutral note.
    expect(one.notes).toEqual([
      { kind: "warning", text: "Подгруппы заполнены частично и исключены из расчёта: строки 2 (ТЗ §12)." },
      { kind: "info", text: "Нужно ≥ 2 полных подгрупп по 2. Полных: 1." },
    ]);
    expect(one.data).toBeNull();
  });
});

describe("planAttribute", () => {
  test("p chart: sizes then counts; partial and non-count rows excluded", () => {
    const cells = ["50", "2", "50", "", "", "", "50", "1,5", "40", "3", "-1", "0", "60", "0"];
    const plan = planAttribute("P", cells, 2, 50);
    expect(plan.notes.map((n) => n.text)).toEqual([
      "Строки заполнены частично и исключены: 2.",
      "Объёмы n и счётчики — целые ≥ 0; строки исключены: 4, 6.",
    ]);
    expect(plan.data).toEqual({ chartType: "P", sampleSizes: [50, 40, 60], counts: [2, 3, 0] });
  });

  test("np chart takes the subgroup size; needs n > 1", () => {
    expect(planAttribute("NP", ["1", "2"], 1, 50).data).toEqual({ chartType: "NP", counts: [1, 2], sampleSize: 50 });
    expect(planAttribute("NP", ["1", "2"], 1, 1)).toEqual({
      notes: [
        {
          kind: "warning",
          text: "np-карта требует постоянный объём выборки: задайте n > 1 в паспорте характеристики (сейчас n = 1).",
        },
      ],
      data: null,
    });
  });

  test("fewer than two usable rows", () => {
    expect(planAttribute("C", ["3", "", ""], 1, 1)).toEqual({
      notes: [{ kind: "info", text: "Нужно ≥ 2 заполненных строк (ТЗ §4.10). Готово: 1." }],
      data: null,
    });
  });
});
