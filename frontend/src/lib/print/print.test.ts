// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import type { ComputeResult } from "../../api/compute";
import type { GrrCrossedResult, GrrRangeResult } from "../../api/msa";
import {
  GRR_DATA,
  META,
  XMR_VALUES,
  anovaResult,
  pChart,
  rangeResult,
  runoutResult,
  xmrResult,
} from "../../testing/protocol-fixtures";
import {
  attributeSnapshot,
  grrSnapshot,
  variableSnapshot,
  type AttributeSnapshot,
  type GrrSnapshot,
  type ProtocolMeta,
  type VariableSnapshot,
  type VoidMark,
} from "../snapshot";
import { lowerLimit, upperLimit } from "./attribute";
import { raw } from "./grr";
import { attributePrintHtml, grrPrintHtml, protocolPrintHtml, spcPrintHtml, type PrintImages } from "./index";

const PNG = "data:image/png;base64,iVBORw0KGgo=";
const VOID: VoidMark = { voidedAt: "16.12.2026, 10:00", voidedBy: "admin", voidReason: "ошибка ввода данных" };
const NASTY = 'Ø <script>alert(1)</script> & "x"';

function spc(over: { result?: Partial<ComputeResult>; meta?: Partial<ProtocolMeta>; paramName?: string } = {}) {
  return variableSnapshot({
    meta: { ...META, ...over.meta },
    paramName: over.paramName ?? "Диаметр",
    unit: "мм",
    chartType: "XMR",
    values: XMR_VALUES,
    tolerances: { nominal: 10, usl: 10.1, lsl: 9.9 },
    result: xmrResult(over.result),
    events: [
      { pointIndex: 0, eventType: "Переналадка", comment: "", createdBy: "Иванов И. И.", createdAt: "" },
      { pointIndex: 5, eventType: "Смена оснастки", comment: "резец №3", createdBy: "", createdAt: "" },
    ],
  });
}

function attr(over: { conclusion?: string; meta?: Partial<ProtocolMeta>; paramName?: string } = {}) {
  return attributeSnapshot({
    meta: { ...META, ...over.meta },
    paramName: over.paramName ?? "Риски",
    unit: "",
    chartType: "P",
    attribute: pChart(),
    conclusion: over.conclusion ?? "Процесс статистически управляем.",
    counts: [2, 3, 1, 4],
    sampleSizes: [50, 50, 50, 80],
  });
}

function grr(
  result: GrrCrossedResult | GrrRangeResult = anovaResult(),
  over: { meta?: Partial<ProtocolMeta>; paramName?: string } = {},
) {
  const range = result.method === "RANGE";
  return grrSnapshot({
    meta: { ...META, ...over.meta },
    paramName: over.paramName ?? "Длина",
    unit: "мм",
    method: result.method,
    data: range ? undefined : GRR_DATA,
    a: range ? [10.1, 10.4, 9.9, 10.2, 10.0] : undefined,
    b: range ? [10.15, 10.45, 9.85, 10.2, 10.05] : undefined,
    usl: range ? undefined : 10.6,
    lsl: range ? undefined : 9.6,
    result,
    operatorNames: range ? undefined : ["Петров", ""],
  });
}

/** The page as a browser reads it. */
function page(html: string): Document {
  return new DOMParser().parseFromString(html, "text/html");
}

/** The page's texts, one space between those of different elements. */
function text(html: string): string {
  const doc = page(html);
  const walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT);
  const parts: string[] = [];
  for (let n = walker.nextNode(); n !== null; n = walker.nextNode()) {
    parts.push(n.textContent ?? "");
  }
  return parts.join(" ").replace(/\s+/g, " ");
}

function bars(html: string): string[] {
  return [...page(html).querySelectorAll("h2.bar")].map((e) => e.textContent ?? "");
}

type Build = (images: PrintImages, voided?: VoidMark) => string;

const PRINTS: [string, Build][] = [
  ["SPC", (i, v) => spcPrintHtml(spc(), i, v)],
  ["attribute", (i, v) => attributePrintHtml(attr(), i, v)],
  ["GRR", (i, v) => grrPrintHtml(grr(), i, v)],
];

describe("print frame", () => {
  it.each([
    [
      "SPC",
      spcPrintHtml(spc({ paramName: NASTY, meta: { protocolNo: "", operator: NASTY } }), {}),
      `Протокол ${NASTY}`,
    ],
    [
      "attribute",
      attributePrintHtml(attr({ paramName: NASTY, meta: { protocolNo: "", operator: NASTY } }), {}),
      `Протокол ${NASTY}`,
    ],
    [
      "GRR",
      grrPrintHtml(grr(anovaResult(), { paramName: NASTY, meta: { protocolNo: "", operator: NASTY } }), {}),
      `Протокол GRR ${NASTY}`,
    ],
  ])("%s: inserted texts stay text", (_name, html, title) => {
    const doc = page(html);
    expect(doc.querySelectorAll("script")).toHaveLength(0);
    expect(doc.title).toBe(title);
    expect(doc.body.textContent).toContain(NASTY);
  });

  it.each(PRINTS)("%s: void watermark and bar only when voided", (_name, build) => {
    const voided = page(build({}, VOID));
    expect(voided.querySelector(".watermark")?.textContent).toBe("АННУЛИРОВАН");
    expect(voided.querySelector(".void-bar")?.textContent).toBe(
      "⛔ ПРОТОКОЛ АННУЛИРОВАН 16.12.2026, 10:00 · admin · причина: ошибка ввода данных — документ недействителен, использованию не подлежит",
    );
    for (const mark of [undefined, {}, { voidedAt: "  ", voidedBy: "admin" }]) {
      const html = build({}, mark);
      expect(html).not.toContain("АННУЛИРОВАН");
    }
  });

  it("leaves out the absent parts of the void bar", () => {
    const doc = page(spcPrintHtml(spc(), {}, { voidedAt: "2024-06-01 10:00", voidedBy: "admin" }));
    expect(doc.querySelector(".void-bar")?.textContent).toBe(
      "⛔ ПРОТОКОЛ АННУЛИРОВАН 2024-06-01 10:00 · admin — документ недействителен, использованию не подлежит",
    );
  });

  it.each(PRINTS)("%s: toolbar and A4 page", (_name, build) => {
    const html = build({});
    const doc = page(html);
    expect([...doc.querySelectorAll(".toolbar button")].map((b) => b.textContent)).toEqual([
      "Печать / Сохранить PDF",
      "Закрыть",
    ]);
    expect(html).toContain("@page { size: A4 portrait; margin: 14mm; }");
    expect(html).toMatch(/@media print \{ \.toolbar \{ display: none; \}/);
  });

  it("signs with the default roles and blanks for missing names", () => {
    const t = text(spcPrintHtml(spc({ meta: { operator: "" } }), {}));
    expect(t).toContain("Исследование провёл: Инженер по качеству ______________ / ______________");
    expect(t).toContain("Проверил: Директор по качеству ______________ / ______________");
    const own = text(
      spcPrintHtml(
        spc({ meta: { signAuthorRole: "Мастер", signCheckerRole: "Начальник ОТК", signCheckerName: "Сидоров" } }),
        {},
      ),
    );
    expect(own).toContain("Исследование провёл: Мастер ______________ / Иванов И. И.");
    expect(own).toContain("Проверил: Начальник ОТК ______________ / Сидоров");
  });
});

describe("audit anchor", () => {
  const ANCHOR = { record: 42, hash16: "0123456789abcdef" };
  it.each([
    ["variable", { ...spc(), auditAnchor: ANCHOR }],
    ["attribute", { ...attr(), auditAnchor: ANCHOR }],
    ["gauge", { ...grr(rangeResult()), auditAnchor: ANCHOR }],
  ])("%s: printed with the journal's chain head", (_name, s) => {
    expect(page(protocolPrintHtml(s, {})).querySelector(".anchor")?.textContent).toBe(
      "Журнал аудита: запись № 42 · отпечаток 0123456789abcdef",
    );
  });

  it.each([undefined, null, { record: "42", hash16: "ab" }, { record: 4.5, hash16: "ab" }, { record: 1, hash16: "" }])(
    "a missing or unreadable anchor %j prints nothing",
    (a) => {
      expect(page(protocolPrintHtml({ ...spc(), auditAnchor: a as never }, {})).querySelector(".anchor")).toBeNull();
    },
  );
});

describe("print of any snapshot", () => {
  it.each([
    ["variable", spc(), "ПРОТОКОЛ статистического управления процессом"],
    ["attribute", attr(), "ПРОТОКОЛ контроля по альтернативному признаку"],
    ["gauge", grr(rangeResult()), "ПРОТОКОЛ анализа измерительной системы (Gage R&R)"],
  ])("%s snapshot → its own print", (_name, s, heading) => {
    expect(page(protocolPrintHtml(s, {})).querySelector("h1")?.textContent).toBe(heading);
  });
});

describe("bare stored snapshots that pass the viewability rule", () => {
  it.each([
    [
      "SPC",
      () => spcPrintHtml({ meta: {}, result: { histogram: {} }, tolerances: {} } as unknown as VariableSnapshot, {}),
    ],
    [
      "attribute",
      () => attributePrintHtml({ meta: {}, attribute: { points: [], ucl: [] } } as unknown as AttributeSnapshot, {}),
    ],
    ["GRR", () => grrPrintHtml({ meta: {}, msa: { result: { grr: 0 } } } as unknown as GrrSnapshot, {})],
  ])("%s prints without inventing values", (_name, build) => {
    const t = text(build());
    expect(t).not.toMatch(/undefined|NaN|null/);
    expect(t).toContain("Подписи");
  });
});

describe("section numbering", () => {
  it.each([
    ["SPC with a conclusion", spcPrintHtml(spc(), {}), "6. Заключение", "7. Подписи"],
    ["SPC without", spcPrintHtml(spc({ result: { conclusion: undefined } }), {}), null, "6. Подписи"],
    ["attribute with a conclusion", attributePrintHtml(attr(), {}), "6. Заключение", "7. Подписи"],
    ["attribute without", attributePrintHtml(attr({ conclusion: "" }), {}), null, "6. Подписи"],
    ["GRR with a conclusion", grrPrintHtml(grr(), {}), "6. Заключение", "7. Подписи"],
    ["GRR RANGE (no conclusion)", grrPrintHtml(grr(rangeResult()), {}), null, "6. Подписи"],
  ])("%s", (_name, html, conclusion, signs) => {
    const heads = bars(html);
    expect(heads.at(-1)).toBe(signs);
    expect(heads.includes("6. Заключение")).toBe(conclusion !== null);
    expect(heads.map((b) => Number.parseInt(b, 10))).toEqual(heads.map((_, i) => i + 1));
  });
});

describe("SPC print", () => {
  it("has every section and its texts", () => {
    const html = spcPrintHtml(spc(), { chart: PNG, histogram: PNG });
    expect(bars(html)).toEqual([
      "1. Паспорт документа",
      "2. Параметры контролируемого признака",
      "3. Контрольные карты",
      "4. Расчётные показатели",
      "5. Оценка стабильности и воспроизводимости",
      "6. Заключение",
      "7. Подписи",
    ]);
    const t = text(html);
    for (const piece of [
      "ПРОТОКОЛ статистического управления процессом",
      "АО «Зельвор» · № SPC-Цех 2-2026-12-007 · 15.12.2026",
      "Тип карты X-MR (n=1)",
      "Параметр Диаметр, мм",
      "Поле допуска 9,9 … 10,1",
      "3а. События процесса",
      "⚑ до 1-й точки · Переналадка (Иванов И. И.)",
      "⚑ после точки 5 · Смена оснастки — резец №3",
      "Карта X̄ — положение процесса",
      "X̄ (CL) 10,008",
      "Карта MR — разброс процесса",
      "MR̄ (CL) 0,036",
      "LCL(MR) нет (D3=0)",
      "◆ G2 (X): 7 подряд по одну сторону от CL (ГОСТ Р 51814.3) — точки 7, 8",
      "◆ Приемлемо · Cpk 1,50",
      "A²* = 0,283 (порог 0,752) — нормальность не отклоняется",
    ]) {
      expect(t).toContain(piece);
    }
    expect(page(html).querySelectorAll("img")).toHaveLength(2);
    expect(t).not.toContain("(график недоступен)");
  });

  it.each([
    ["the tolerance as stored", { lsl: 9.95, usl: 10.05 }, undefined, ["Поле допуска 9,95 … 10,05", "X̄ (CL) 10,008"]],
    ["the saved setting", { lsl: 9.9, usl: 10.1 }, 4, ["Номинал 10,0000", "X̄ (CL) 10,00800", "MR̄ (CL) 0,03560"]],
  ])("shows the tolerance with the characteristic's decimals and levels one finer: %s", (_, limits, decimals, want) => {
    const s = { ...spc(), tolerances: { nominal: 10, ...limits }, decimals };
    const t = text(spcPrintHtml(s, {}));
    for (const piece of want) {
      expect(t).toContain(piece);
    }
    expect(t).toContain("Cpk 1,50");
  });

  it("names subgroup charts with X̿ and their size, and marks rejected normality", () => {
    const s = spc({
      result: {
        chartType: "XS",
        n: 5,
        rLabel: "S",
        lclR: 0.01,
        cpk: null,
        ppmExpected: null,
        normality: { performed: true, n: 50, a2star: 1.234, critical: 0.752, normal: false },
        ruleHitsR: [{ rule: "G3", desc: "монотонно", indices: [0] }],
      },
    });
    const html = spcPrintHtml({ ...s, chartType: "XS", subgroups: [] }, {});
    const t = text(html);
    for (const piece of [
      "Тип карты X-S (n=5)",
      "Карта X̿ — положение процесса",
      "X̿ (CL)",
      "UCL(S)",
      "LCL(S) 0,010",
      "◆ G3 (S): монотонно — точки 1",
      "Cpk —",
      "ppm (ожид.) —",
    ]) {
      expect(t).toContain(piece);
    }
    expect(page(html).querySelector("b")?.textContent).toBe("ОТКЛОНЯЕТСЯ");
    expect(t).toContain("нормальность ОТКЛОНЯЕТСЯ (индексы и ppm условны, §4.12)");
  });

  it("shows a one-sided tolerance and a fitted model: the missing side and Cp/Cpk as —, graded on Ppk", () => {
    const s = variableSnapshot({
      ...spc(),
      tolerances: { nominal: null, usl: 0.05, lsl: null },
      result: {
        ...runoutResult(),
        normality: { performed: true, n: 10, a2star: 1.1, critical: 0.752, normal: false },
      },
    });
    const t = text(spcPrintHtml(s, {}));
    for (const piece of [
      "Номинал —",
      "Поле допуска — … 0,05",
      "Cp —",
      "Cpk —",
      "Ppk 1,95",
      "● Отлично · Ppk 1,95",
      "Модель распределения распределение Вейбулла",
      "Параметры k = 2,1 · c = 0,012",
      "Метод процентильный метод",
      "A² = 0,310 · p = 0,250",
      "нормальность ОТКЛОНЯЕТСЯ (индексы — по модели распределения)",
    ]) {
      expect(t).toContain(piece);
    }
  });

  it("prints a chart without a tolerance as not graded", () => {
    const s = variableSnapshot({
      ...spc(),
      tolerances: { nominal: null, usl: null, lsl: null },
      result: xmrResult({ cp: null, cpk: null, pp: null, ppk: null, ppmExpected: null, status: "" }),
    });
    const t = text(spcPrintHtml(s, {}));
    expect(t).toContain("Поле допуска — … —");
    expect(t).toContain("○ Без допуска");
  });

  it("shows the placeholder without images and the test's note when it was not performed", () => {
    const html = spcPrintHtml(
      spc({
        result: {
          normality: { performed: false, n: 5, a2star: 0, critical: 0.752, normal: true, note: "мало данных" },
        },
      }),
      {
        chart: "",
        histogram: "javascript:alert(1)",
      },
    );
    expect(text(html)).toContain("(график недоступен)");
    expect(text(html)).toContain("Нормальность мало данных");
    expect(page(html).querySelectorAll("img")).toHaveLength(0);
  });
});

describe("attribute print", () => {
  it("has every section and its texts", () => {
    const html = attributePrintHtml(attr(), { chart: PNG });
    expect(bars(html)).toEqual([
      "1. Паспорт документа",
      "2. Контролируемый признак",
      "3. Контрольная карта",
      "4. Расчётные показатели",
      "5. Оценка возможностей процесса",
      "6. Заключение",
      "7. Подписи",
    ]);
    const t = text(html);
    for (const piece of [
      "ПРОТОКОЛ контроля по альтернативному признаку",
      "АО «Зельвор» · ГОСТ Р 51814.3-2001 · № SPC-Цех 2-2026-12-007 · 15.12.2026",
      "Тип карты p-карта (доля несоответствующих)",
      "Выборок 4",
      "CL 0,0429",
      "UCL (ступенчатая) 0,1108 … 0,1289",
      "LCL нет (расчётная < 0)",
      "⚠ n·p̄ < 5 — границы приблизительны",
      "p̄ (средняя доля несоответствующих) 0,0429",
      "Основание ГОСТ Р 51814.3, табл. 7",
    ]) {
      expect(t).toContain(piece);
    }
    expect(text(attributePrintHtml(attr(), {}))).toContain("(график недоступен)");
  });

  it.each([
    [[0.1, 0.1], { label: "UCL", value: "0,1000" }],
    [[0.1, 0.2, 0.15], { label: "UCL (ступенчатая)", value: "0,1000 … 0,2000" }],
  ])("upper limit %j", (ucl, expected) => {
    expect(upperLimit(ucl)).toEqual(expected);
  });

  it.each([
    [[null, null], "нет (расчётная < 0)"],
    [[0.01, null, 0.02, null], "0,0100 … 0,0200 (у 2 точек нет)"],
    [[0.01, 0.01], "0,0100"],
    [[0.01, 0.03], "0,0100 … 0,0300"],
  ])("lower limit %j → %s", (lcl, expected) => {
    expect(lowerLimit(lcl)).toBe(expected);
  });
});

describe("GRR print", () => {
  it("prints the collection sheet, the components and the verdicts of a crossed study", () => {
    const html = grrPrintHtml(grr(anovaResult({ int: 0.02, pctInt: 7 })), {});
    expect(bars(html)).toEqual([
      "1. Паспорт документа",
      "2. Объект исследования",
      "3. Результаты измерений — лист сбора данных (MSA-4)",
      "4. Компоненты изменчивости измерительной системы",
      "5. Заключение о пригодности измерительной системы",
      "6. Заключение",
      "7. Подписи",
    ]);
    const t = text(html);
    for (const piece of [
      "ПРОТОКОЛ анализа измерительной системы (Gage R&R)",
      "АО «Зельвор» · ГОСТ Р 51814.5-2005 / MSA 4-е изд. · № SPC-Цех 2-2026-12-007 · 15.12.2026",
      "Исследование провёл Иванов И. И.",
      "Средство измерения — (не привязано к реестру СИ)",
      "Метод Дисперсионный анализ ANOVA (MSA-4)",
      "Схема 3 деталей × 2 оператора × 2 повтора",
      "Допуск 9,6 … 10,6",
      "Оператор / замер Деталь 1 Деталь 2 Деталь 3 Среднее",
      "A — Петров Замер 1 10,1 10,4 9,9",
      "Оператор B Замер 1 10,15 10,45 9,85",
      "Среднее по детали X̄p 10,1375 10,4625 9,8625 10,1542",
      "Контролёры: A — Петров · B",
      "UCL_R = D4 · R̄̄: 0,2450 D4 = 3,267 (повторов: 2)",
      "вне границ 2 из 3 — система различает детали по величине параметра.",
      "Константы MSA-4: K₁ = 0,8862 (повторов 2) · K₂ = 0,7071 (операторов 2) · K₃ = 0,5231 (деталей 3) · D4 = 3,267 · A₂ = 1,88",
      "Взаимодействие оператор × деталь (INT)",
      "MS детали 0,4000",
      "УСЛОВНО ПРИГОДНО (10–30 %) · по изменчивости (TV) · %GRR 17,92 %",
      "НЕГОДНО (> 30 %) · по допуску · %GRR 30,60 %",
      "ndc (число различимых категорий) 7 — критерий ndc ≥ 5 выполнен",
      "Критерии приёмлемости < 10 % — годно; 10–30 % — условно; > 30 % — негодно (MSA-4 / ГОСТ Р 51814.5)",
    ]) {
      expect(t).toContain(piece);
    }
  });

  it("notes a pooled interaction with subscripts", () => {
    const notes = [...page(grrPrintHtml(grr(), {})).querySelectorAll("p.note")].map((p) => p.innerHTML);
    expect(notes).toContain("Взаимодействие незначимо (MS<sub>ПО</sub> ≤ MS<sub>e</sub>) — объединено с ошибкой.");
  });

  it("prints the range method's table and figures instead of the sheet and components", () => {
    const html = grrPrintHtml(grr(rangeResult()), {});
    expect(bars(html).slice(2)).toEqual([
      "3. Результаты измерений",
      "4. Расчёт (метод размахов)",
      "5. Заключение о пригодности измерительной системы",
      "6. Подписи",
    ]);
    const t = text(html);
    for (const piece of [
      "Метод Метод размахов — быстрая приёмка (MSA-4)",
      "Схема 5 деталей × 2 оператора × 1 замер",
      "Допуск не задан — заключение о пригодности невозможно",
      "Деталь Оператор A Оператор B |A−B|",
      "1 10,1 10,15 0,0500",
      "R̄ (средний размах) 0,0400",
      "Средний размах R̄ 0,0400",
      "d₂* 1,1900",
      "GRR = R̄/d₂* 0,0336",
      "Допуск не задан — метод размахов оценивается только по допуску.",
    ]) {
      expect(t).toContain(piece);
    }
    expect(t).not.toContain("ndc");
    const judged = text(grrPrintHtml(grr(rangeResult({ pctGrrTol: 8, verdictTol: "acceptable" })), {}));
    expect(judged).toContain("ГОДНО (< 10 %) · по допуску · %GRR 8,00 %");
    expect(judged).not.toContain("по изменчивости (TV)");
  });

  it.each([
    [10.15, "10,15"],
    [1234.5, "1234,5"],
    [-0.003, "-0,003"],
    [1e-7, "0"],
    [null, "—"],
  ])("prints the raw value %s as %s", (v, shown) => {
    expect(raw(v)).toBe(shown);
  });

  it("says so when the snapshot lacks raw data or a verdict, and shows ∞ for a zero GRR", () => {
    const t = text(grrPrintHtml(grr(anovaResult({ sheet: null, verdictTol: undefined, grr: 0 })), {}));
    expect(t).toContain("Сырые измерения в снимке отсутствуют.");
    expect(t).toContain("по допуску: вердикт в снимке отсутствует.");
    expect(t).toContain("ndc (число различимых категорий) ∞");
  });
});
