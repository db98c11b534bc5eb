// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { diagnose, type GrrFigures } from "./diagnose";
import { DRAFT_MAX_AGE_MS, GRR_DRAFT_KEY, readGrrDraft, readStabDraft, STAB_DRAFT_KEY } from "./draft";
import { checkStability } from "./stability-input";

const ok: GrrFigures = {
  grr: 0.01,
  pv: 0.1,
  pctEv: 5,
  pctAv: 3,
  pctInt: 0,
  pctGrr: 6,
  ndcFloor: 14,
  ndcOk: true,
  verdictTv: "acceptable",
  distinctValues: 30,
  resolution: 0.001,
};
const ctx = { completeParts: 10, parts: 10, unit: "мм", minNdc: 5 };

describe("why this result", () => {
  it.each<[string, Partial<GrrFigures>, Partial<typeof ctx>, string[]]>([
    ["a good study says nothing", {}, {}, []],
    [
      "fewer parts, then one value",
      { distinctValues: 1, resolution: undefined },
      { completeParts: 7 },
      [
        "Расчёт выполнен по 7 заполненным деталям из 10.",
        "Все замеры дали одно и то же значение — изменчивости в данных нет.|Проверьте ввод: при одинаковых числах исследование не считается.",
      ],
    ],
    [
      "coarse steps, without a unit",
      { distinctValues: 3, resolution: 0.012345 },
      { unit: " " },
      [
        "Во всех замерах лишь 3 разных значения (шаг 0,0123 ед.) — это похоже на цену деления прибора.|Цена деления должна быть не грубее 1/10 разброса деталей или допуска — возьмите более точный прибор.",
      ],
    ],
    [
      "ndc not met",
      { ndcOk: false, ndcFloor: 3, pv: 0.025, grr: 0.01 },
      {},
      [
        "Детали в выборке различаются слабо: их разброс лишь в 2,5 раза больше погрешности измерения (ndc = 3, нужно ≥ 5).",
      ],
    ],
    [
      "interaction leads",
      { verdictTv: "conditional", pctInt: 12.4, pctEv: 10, pctAv: 11 },
      {},
      [
        "Главный источник погрешности — взаимодействие «оператор × деталь» (12 %): операторы по-разному меряют разные детали.",
      ],
    ],
    [
      "interaction below 10 % gives way to the instrument",
      { verdictTv: "conditional", pctInt: 9, pctEv: 8, pctAv: 8 },
      {},
      ["Главный источник погрешности — сам прибор, повторяемость EV (8 %)."],
    ],
    [
      "operators lead; the bases differ",
      { verdictTv: "acceptable", verdictTol: "unacceptable", pctEv: 5, pctAv: 7 },
      {},
      [
        "Главный источник погрешности — различия между операторами, воспроизводимость AV (7 %).",
        "Вердикты по двум базам разные — это нормально.",
      ],
    ],
    [
      "bad with nothing else to say",
      { verdictTv: "unacceptable", pctGrr: 34.6, grr: 0, ndcOk: true },
      {},
      [
        "%GRR = 35 % — погрешность измерения занимает заметную долю общей изменчивости.|Снизьте вклад прибора (EV) и операторов (AV) — см. компоненты ниже.",
      ],
    ],
  ])("%s", (_, r, c, want) => {
    const got = diagnose({ ...ok, ...r }, { ...ctx, ...c });
    // A cause given without its advice in the table is matched on its text alone.
    expect(got.map((x, i) => (want[i]?.includes("|") ? `${x.text}|${x.advice ?? ""}` : x.text))).toEqual(want);
  });
});

describe("drafts", () => {
  afterEach(() => localStorage.clear());
  const now = 1_800_000_000_000;
  const good = {
    method: "ANOVA",
    parts: 2,
    operators: 2,
    trials: 2,
    cells: ["1", "", "", "", "", "", "", ""],
    lsl: "",
    usl: "1",
    paramName: "Длина",
    unit: "мм",
    characteristicId: 5,
    instrumentId: null,
    operatorNames: ["Иванов", ""],
    savedAt: now - 1000,
  };

  it.each<[string, unknown, boolean]>([
    ["a consistent draft", good, true],
    ["24 hours old", { ...good, savedAt: now - DRAFT_MAX_AGE_MS }, true],
    ["25 hours old", { ...good, savedAt: now - 25 * 3600_000 }, false],
    ["without savedAt", { ...good, savedAt: undefined }, false],
    ["an unknown method", { ...good, method: "anova" }, false],
    ["11 parts", { ...good, parts: 11, cells: new Array(44).fill("") }, false],
    ["4 operators", { ...good, operators: 4, cells: new Array(16).fill("") }, false],
    ["cells of the wrong size", { ...good, cells: ["1"] }, false],
    ["a number among the cells", { ...good, cells: [1, "", "", "", "", "", "", ""] }, false],
    ["names that are not texts", { ...good, operatorNames: [1, 2] }, false],
    ["no names", { ...good, operatorNames: undefined }, true],
    [
      "range: 4 cells, operators not checked",
      { ...good, method: "RANGE", operators: 9, trials: 0, cells: ["1", "2", "3", "4"] },
      true,
    ],
    ["an array", [good], false],
  ])("%s", (_, stored, used) => {
    localStorage.setItem(GRR_DRAFT_KEY, JSON.stringify(stored));
    expect(readGrrDraft(now) !== null).toBe(used);
  });

  it("deletes an old draft and survives broken JSON", () => {
    localStorage.setItem(GRR_DRAFT_KEY, JSON.stringify({ ...good, savedAt: now - 25 * 3600_000 }));
    readGrrDraft(now);
    expect(localStorage.getItem(GRR_DRAFT_KEY)).toBeNull();
    localStorage.setItem(GRR_DRAFT_KEY, "{oops");
    expect(readGrrDraft(now)).toBeNull();
  });

  it.each<[string, unknown, boolean]>([
    ["groups of 3", { trials: 3, cells: ["1", "2", "3", "", "", ""], reference: "", unit: "мм", savedAt: now }, true],
    ["10 per group", { trials: 10, cells: new Array(20).fill(""), reference: "", unit: "мм", savedAt: now }, true],
    ["11 per group", { trials: 11, cells: new Array(22).fill(""), reference: "", unit: "мм", savedAt: now }, false],
    ["not a multiple", { trials: 3, cells: ["1"], reference: "", unit: "мм", savedAt: now }, false],
    ["too old", { trials: 1, cells: ["1"], reference: "", unit: "мм", savedAt: now - 25 * 3600_000 }, false],
  ])("stability draft: %s", (_, stored, used) => {
    localStorage.setItem(STAB_DRAFT_KEY, JSON.stringify(stored));
    expect(readStabDraft(now) !== null).toBe(used);
  });
});

describe("stability input", () => {
  it("lists the errors of every group in order, then the reference", () => {
    const cells = ["1", "2", "", "", "", "", "3", "x", "4", "5", "y", ""];
    expect(checkStability(cells, 3, " 1,2,3 ")).toEqual({
      ok: false,
      errors: [
        "Группа 1 заполнена не полностью (2 из 3).",
        "Группа 3: «x» — не число.",
        "Группа 4 заполнена не полностью (2 из 3).",
        "Группа 4: «y» — не число.",
        "Эталон: «1,2,3» — не число.",
      ],
    });
  });

  it("needs 2 groups only when nothing else is wrong", () => {
    expect(checkStability(["1", "2", "", ""], 2, "")).toEqual({
      ok: false,
      errors: ["Нужно не менее 2 заполненных групп измерений эталона."],
    });
    expect(checkStability(["1", "", "", ""], 2, "")).toEqual({
      ok: false,
      errors: ["Группа 1 заполнена не полностью (1 из 2)."],
    });
  });

  it("sends the complete groups and the reference", () => {
    expect(checkStability(["1", "", "2,5", "3"], 1, "2")).toEqual({
      ok: true,
      body: { groups: [[1], [2.5], [3]], reference: 2 },
    });
    expect(checkStability(["1", "2", "3", "4"], 2, " ")).toEqual({
      ok: true,
      body: {
        groups: [
          [1, 2],
          [3, 4],
        ],
        reference: null,
      },
    });
  });
});
