import { describe, expect, it } from "vitest";
import { buildStudy, columnHeaders, operatorLegend, parseCell, shortName, type GrrInput } from "./study";
import type { Scheme } from "./scheme";

const anova: Scheme = { method: "ANOVA", parts: 4, operators: 2, trials: 2 };

function input(cells: string[], extra: Partial<GrrInput> = {}): GrrInput {
  return { scheme: anova, cells, lsl: "", usl: "", operatorNames: ["", ""], ...extra };
}

const row = (a: string) => a.split(" ");

describe("cells", () => {
  it.each([
    ["", "empty"],
    ["  ", "empty"],
    ["1,5", 1.5],
    [" -2.25 ", -2.25],
    ["1e-3", 0.001],
    ["1,2,3", "invalid"],
    ["abc", "invalid"],
    ["0x10", "invalid"],
    ["1.5.", "invalid"],
    ["NaN", "invalid"],
    ["Infinity", "invalid"],
  ])("%j", (text, want) => {
    const c = parseCell(text);
    expect(c.kind === "number" ? c.value : c.kind).toBe(want);
  });
});

describe("gauge R&R rows and request", () => {
  it("skips empty parts, excludes partial and unreadable ones and sends the complete ones", () => {
    const cells = [...row("1 1,1 2 2,1"), ...row("3 3 3 -"), ...row("4 4 4 abc"), ..."    ".split("").map(() => "")];
    cells[7] = "";
    cells.push(...row("5 5,5 6 6"));
    const st = buildStudy(input(cells.slice(0, 16), { operatorNames: ["  Иванов ", ""] }));
    expect(st.notes).toEqual(["Детали заполнены частично и исключены: 2, 3."]);
    expect(st.progress).toBe("Нужно ≥ 2 полностью заполненных деталей. Готово: 1.");
    expect(st.request).toBeNull();

    const full = [...row("1 1,1 2 2,1"), "", "", "", "", ...row("3 3 3 x"), ...row("5 5,5 6 6")];
    const ok = buildStudy(input(full, { operatorNames: ["  Иванов ", ""] }));
    expect(ok.notes).toEqual(["Детали заполнены частично и исключены: 3."]);
    expect(ok.completeParts).toBe(2);
    expect(ok.request).toEqual({
      method: "ANOVA",
      data: [
        [
          [1, 1.1],
          [2, 2.1],
        ],
        [
          [5, 5.5],
          [6, 6],
        ],
      ],
      operatorNames: ["Иванов", ""],
    });
  });

  it("says nothing while the grid is empty", () => {
    expect(buildStudy(input(new Array(16).fill("")))).toEqual({
      request: null,
      notes: [],
      progress: null,
      completeParts: 0,
    });
  });

  it.each([
    ["", "", [], {}],
    ["1", "2", [], { lsl: 1, usl: 2 }],
    ["", "2", ["Допуск задаётся парой USL+LSL (или не задаётся — тогда только вердикт по TV)."], {}],
    ["1", "", ["Допуск задаётся парой USL+LSL (или не задаётся — тогда только вердикт по TV)."], {}],
    ["1", "два", [], {}],
  ])("limits lsl %j usl %j", (lsl, usl, notes, sent) => {
    const cells = [...row("1 1 2 2"), ...row("3 3 4 4"), ...row("5 5 6 6"), ...row("7 7 8 8")];
    const st = buildStudy(input(cells, { lsl, usl }));
    expect(st.notes).toEqual(notes);
    expect({ lsl: st.request?.lsl, usl: st.request?.usl }).toEqual({ lsl: undefined, usl: undefined, ...sent });
    expect(st.request?.operatorNames).toBeUndefined();
  });

  it("builds the two series of the range method", () => {
    const st = buildStudy(
      input(["1", "1,2", "2", "", "3", "3,1"], { scheme: { ...anova, method: "RANGE", parts: 3 } }),
    );
    expect(st.request).toEqual({ method: "RANGE", a: [1, 3], b: [1.2, 3.1] });
    expect(st.notes).toEqual(["Детали заполнены частично и исключены: 2."]);
  });
});

describe("operator names", () => {
  it.each([
    ["Иванов Игорь Петрович", "Иванов"],
    ["  Петрова  ", "Петрова"],
    ["Константинопольский", "Константинопо…"],
    ["Ёжиковаялиса14", "Ёжиковаялиса14"],
    ["Абвгдеёжзийклм", "Абвгдеёжзийклм"],
    ["Абвгдеёжзийклмн", "Абвгдеёжзийкл…"],
    ["", ""],
  ])("short name of %j is %j", (name, want) => {
    expect(shortName(name)).toBe(want);
  });

  it("heads the columns by operator letter and trial, the first trial with the short name", () => {
    expect(columnHeaders({ method: "ARM", parts: 2, operators: 3, trials: 2 }, ["Иванов И.", "", "Сидоров"])).toEqual([
      "A1 — Иванов",
      "A2",
      "B1",
      "B2",
      "C1 — Сидоров",
      "C2",
    ]);
    expect(columnHeaders({ method: "RANGE", parts: 2, operators: 3, trials: 3 }, ["", "Петрова А."])).toEqual([
      "оператор A",
      "B — Петрова",
    ]);
  });

  it("shows the legend only when a name differs from its letter", () => {
    expect(operatorLegend(3, ["", " ", "C"])).toBeNull();
    expect(operatorLegend(3, ["Иванов И.", "", "Сидоров"])).toBe("Контролёры: A — Иванов И. · B — B · C — Сидоров");
  });
});
