import { describe, expect, it } from "vitest";
import type { Characteristic, Instrument, ProductNode } from "../../api/catalog";
import { readNumber } from "../../lib/read-number";
import { chartCell, deviationLimits, instrumentName, readSubgroup, symmetricLimits } from "./passport";
import { filterInstruments, filterItems } from "./search";
import { verification, verificationTooltip } from "./verification";

function ch(id: number, name: string): Characteristic {
  return {
    id,
    operationId: 0,
    name,
    unit: "",
    nominal: null,
    lsl: null,
    usl: null,
    dataKind: "variable",
    subgroupSize: 1,
    instrumentId: null,
    chartType: "",
    active: true,
    distribution: "normal",
  };
}

const tree: ProductNode[] = [
  {
    id: 1,
    name: "Вал приводной",
    drawingNo: "ВП-01",
    active: true,
    operations: [
      {
        id: 10,
        productId: 1,
        name: "Токарная",
        workshop: "",
        active: true,
        characteristics: [ch(100, "Диаметр"), ch(101, "Длина")],
      },
      {
        id: 11,
        productId: 1,
        name: "Шлифовальная",
        workshop: "",
        active: true,
        characteristics: [ch(102, "Диаметр шейки"), ch(103, "Ra")],
      },
    ],
  },
  {
    id: 2,
    name: "Корпус",
    drawingNo: "КР-220",
    active: true,
    operations: [
      {
        id: 20,
        productId: 2,
        name: "Фрезерная",
        workshop: "",
        active: true,
        characteristics: [ch(200, "Плоскостность")],
      },
    ],
  },
];

/** The filtered tree as "product/operation/characteristic" paths. */
function paths(products: ProductNode[]): string[] {
  return products.flatMap((p) =>
    p.operations.length === 0
      ? [p.name]
      : p.operations.flatMap((o) =>
          o.characteristics.length === 0
            ? [`${p.name}/${o.name}`]
            : o.characteristics.map((c) => `${p.name}/${o.name}/${c.name}`),
        ),
  );
}

describe("catalogue search", () => {
  it.each([
    ["", 5],
    ["   ", 5],
    ["ВАЛ", 4], // a matching product keeps all its children
    ["кр-220", 1], // drawing number, any case
    ["шлиф", 2], // a matching operation keeps all its characteristics
    ["ДИАМЕТР", 2], // only matching characteristics, with their parents
    ["нет такого", 0],
  ])("%j keeps %i characteristics", (q, n) => {
    expect(paths(filterItems(tree, q))).toHaveLength(n);
  });

  it("keeps only the matching children and their parents", () => {
    expect(paths(filterItems(tree, "диаметр"))).toEqual([
      "Вал приводной/Токарная/Диаметр",
      "Вал приводной/Шлифовальная/Диаметр шейки",
    ]);
  });

  it("finds instruments by designation, kind or note", () => {
    const list = [
      { id: 1, designation: "ШЦ-125", kind: "Штангенциркуль", note: "" },
      { id: 2, designation: "М-25", kind: "Микрометр", note: "цех 2, ОТК" },
    ] as Instrument[];
    expect(filterInstruments(list, "штанген").map((i) => i.id)).toEqual([1]);
    expect(filterInstruments(list, "отк").map((i) => i.id)).toEqual([2]);
    expect(filterInstruments(list, "м-25 микро").map((i) => i.id)).toEqual([2]);
  });
});

describe("verification state", () => {
  const today = new Date(2024, 4, 31, 23, 30); // late evening local time: still the 31st
  it.each([
    ["", "unknown", null],
    ["2024-02-30", "unknown", null],
    ["31.05.2024", "unknown", null],
    ["2024-05-30", "expired", -1],
    ["2024-05-31", "soon", 0],
    ["2024-06-30", "soon", 30],
    ["2024-07-01", "valid", 31],
  ])("%j → %s", (until, state, days) => {
    expect(verification(until, today)).toEqual({ state, days });
  });

  it("writes the tooltip", () => {
    expect(verificationTooltip({ state: "unknown", days: null })).toBe("Дата окончания поверки не задана");
    expect(verificationTooltip({ state: "expired", days: -3 })).toBe("Поверка просрочена на 3 дн.");
    expect(verificationTooltip({ state: "soon", days: 0 })).toBe("До окончания поверки 0 дн.");
  });
});

describe("editor numbers and tolerances", () => {
  it.each([
    ["10,05", 10.05],
    [" -0.5 ", -0.5],
    [",5", 0.5],
    ["1e-3", 0.001],
    ["", null],
    ["10,0,5", null],
    ["абв", null],
    ["0x10", null],
    ["1 000", null],
  ])("reads %j as %s", (text, value) => {
    expect(readNumber(text)).toBe(value);
  });

  it.each([
    ["5", 5],
    ["4,9", 4],
    ["0", 1],
    ["-3", 1],
    ["", 1],
    ["x", 1],
  ])("subgroup %j → %i", (text, n) => {
    expect(readSubgroup(text)).toBe(n);
  });

  it("computes limits from the nominal", () => {
    expect(symmetricLimits(10, -0.05)).toEqual({ lsl: 9.95, usl: 10.05 });
    expect(symmetricLimits(null, 0.05)).toEqual({ lsl: null, usl: null });
    expect(deviationLimits(20, 0, -0.021)).toEqual({ lsl: 19.979, usl: 20 });
    expect(deviationLimits(20, 0.1, null)).toEqual({ lsl: null, usl: 20.1 });
  });
});

describe("table cells", () => {
  it.each([
    [{ chartType: "", dataKind: "variable", subgroupSize: 1 }, "авто · X-MR"],
    [{ chartType: "", dataKind: "variable", subgroupSize: 9 }, "авто · X̄-R"],
    [{ chartType: "", dataKind: "variable", subgroupSize: 10 }, "авто · X̄-S"],
    [{ chartType: "", dataKind: "attribute", subgroupSize: 50 }, "авто · p"],
    [{ chartType: "MER", dataKind: "variable", subgroupSize: 3 }, "MER [Р]"],
  ])("chart of %j is %j", (c, text) => {
    expect(chartCell(c)).toBe(text);
  });

  it.each([
    ["Микрометр", "М-25", "Микрометр № М-25"],
    ["", "М-25", "М-25"],
    ["Микрометр", " ", "Микрометр"],
    ["", "", ""],
  ])("instrument %j %j is %j", (kind, designation, name) => {
    expect(instrumentName({ kind, designation })).toBe(name);
  });
});
