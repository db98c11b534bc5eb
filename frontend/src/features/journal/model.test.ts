// Dates are converted in the zone of Moscow (UTC+3, no daylight saving) and
// of New York (UTC−5/−4), so that the offset and its sign show.
import { afterAll, describe, expect, it, vi } from "vitest";
import {
  anovaResult,
  META,
  pChart,
  rangeResult,
  runoutResult,
  xmrResult,
  XMR_VALUES,
} from "../../testing/protocol-fixtures";
import type { Protocol } from "../../api/protocols";
import { copySnapshot, reportMeta, workbookFileName, workbookRequest } from "../../lib/protocol/workbook";
import { journalCopy, summaryRequest } from "./export";
import {
  actionLabel,
  actorText,
  fromInstant,
  objectText,
  reasonAccepted,
  shareText,
  statusCell,
  summaryFileName,
  toInstant,
} from "./model";
import { readStudy } from "./study";

afterAll(() => {
  vi.unstubAllEnvs();
});

describe("date filters", () => {
  it.each([
    ["Europe/Moscow", "2024-06-01", "2024-05-31T21:00:00Z", "2024-06-01T20:59:59Z"],
    ["America/New_York", "2024-01-15", "2024-01-15T05:00:00Z", "2024-01-16T04:59:59Z"],
    ["America/New_York", "2024-07-15", "2024-07-15T04:00:00Z", "2024-07-16T03:59:59Z"],
    ["UTC", "2024-12-31", "2024-12-31T00:00:00Z", "2024-12-31T23:59:59Z"],
  ])("%s: %s → local midnight and 23:59:59 in UTC", (tz, day, from, to) => {
    vi.stubEnv("TZ", tz);
    expect(fromInstant(day)).toBe(from);
    expect(toInstant(day)).toBe(to);
  });

  it.each(["", "2024-02-31", "31.05.2024", "2024-5-1", "abc"])("unreadable %j is left out", (day) => {
    vi.stubEnv("TZ", "Europe/Moscow");
    expect(fromInstant(day)).toBeUndefined();
    expect(toInstant(day)).toBeUndefined();
  });
});

describe("cells, shares and names", () => {
  it.each([
    ["grr-acceptable", "MSA", { text: "GRR · ГОДНО", verdict: "acceptable" }],
    ["grr-conditional", "MSA", { text: "GRR · УСЛОВНО", verdict: "conditional" }],
    ["grr-unacceptable", "MSA", { text: "GRR · НЕГОДНО", verdict: "unacceptable" }],
    ["grr-odd", "MSA", { text: "GRR · odd" }],
    ["critical", "SPC", { level: "critical" }],
    // An SPC protocol without a status has no tolerance: its own badge; a gauge study without a verdict stays blank.
    ["", "SPC", { level: "" }],
    ["", "MSA", { text: "—" }],
    ["weird", "SPC", { text: "weird" }],
  ] as const)("status %j of %s", (status, kind, cell) => {
    expect(statusCell(status, kind)).toEqual(cell);
  });

  it.each([
    [1, 3, "33,3 %"],
    [3, 3, "100,0 %"],
    [0, 3, "0,0 %"],
    [0, 0, "—"],
  ])("share %d of %d", (count, sum, text) => {
    expect(shareText(count, sum)).toBe(text);
  });

  it.each([
    ["2024-05-01", "2024-05-31", "Сводка_2024-05-01_2024-05-31.xlsx"],
    ["", "2024-05-31", "Сводка_2024-05-31.xlsx"],
    ["  ", "", "Сводка.xlsx"],
    ["a b=c:d@e$f&g+h;i,j\"k'l/m\\n", "", "Сводка_a_b_c_d_e_f_g_h_i_j_k_l_m_n.xlsx"],
  ])("summary file of %j – %j", (from, to, name) => {
    expect(summaryFileName(from, to)).toBe(name);
  });

  it.each([
    ["GRR", "MSA-7", "Длина", "GRR_MSA-7.xlsx"],
    ["SPC", " ", "Диаметр  вала", "SPC_Диаметр_вала.xlsx"],
    ["SPC", "", "", "SPC_protocol.xlsx"],
  ] as const)("%s workbook of %j / %j", (prefix, no, param, name) => {
    expect(workbookFileName(prefix, no, param)).toBe(name);
  });

  it("void reasons are counted in characters after trimming", () => {
    expect(reasonAccepted("  ошиб  ", 5)).toBe(false);
    expect(reasonAccepted("ошибк", 5)).toBe(true);
    expect(reasonAccepted("😀😀😀😀", 5)).toBe(false);
  });

  it("objects without an id show no number", () => {
    expect(objectText("protocol", 12)).toBe("протокол №12");
    expect(objectText("config", 0)).toBe("настройки M-REF");
    expect(objectText("auth", 3)).toBe("пользователь №3");
  });

  it.each<[string, string, string, string]>([
    ["login", "", "вход", "—"],
    ["login-fail", "", "неудачный вход (неверный PIN)", "неизвестный"],
    [
      "login-fail",
      "Петров (не подтверждено входом)",
      "неудачный вход (неверный PIN)",
      "Петров (не подтверждено входом)",
    ],
    ["logout", "Петров", "выход", "Петров"],
    ["create", "Иванов", "создание", "Иванов"],
    ["rename", "Иванов", "rename", "Иванов"],
  ])("action %s by %j reads %s by %s", (action, actor, label, who) => {
    expect(actionLabel(action)).toBe(label);
    expect(actorText({ action, actor })).toBe(who);
  });
});

describe("stored snapshots", () => {
  const variable = {
    meta: META,
    paramName: "Диаметр",
    unit: "мм",
    chartType: "XMR",
    values: XMR_VALUES,
    tolerances: { nominal: 10, usl: 10.1, lsl: 9.9 },
    decimals: 2,
    result: xmrResult(),
  };

  it.each([
    ["without meta", { ...variable, meta: undefined }],
    ["an array", [1, 2]],
    ["null", null],
    ["a result without histogram", { ...variable, result: { ...xmrResult(), histogram: 5 } }],
    ["an attribute chart without limits", { meta: META, attribute: { points: [1] } }],
    ["a gauge study without a number", { meta: META, chartType: "GRR", msa: { result: { grr: "0,1" } } }],
  ])("%s is damaged", (_name, s) => {
    expect(readStudy(s)).toBeNull();
  });

  it("mistyped members of a viewable snapshot draw as gaps and empty lists", () => {
    const s = readStudy({
      meta: {},
      tolerances: { usl: "x" },
      result: {
        histogram: { bins: "none" },
        xValues: [1, "2", null],
        ruleHitsX: [{ rule: "G1", indices: "7" }],
        status: "odd",
      },
    });
    expect(s?.kind).toBe("variable");
    if (s?.kind !== "variable") return;
    expect(s.pair.xValues.map(Number.isNaN)).toEqual([false, true, true]);
    expect(s.pair.ruleHitsX).toEqual([{ rule: "G1", desc: "", indices: [] }]);
    expect(s.histogram.bins).toEqual([]);
    expect(s.tolerances).toBeNull();
    expect(s.status).toBeNull();
  });

  it("a one-sided protocol judged on a model: its stored curve, the model's figures, graded on Ppk, the workbook told the model", () => {
    const curve = [
      { x: 0, y: 0 },
      { x: 0.01, y: 3.5 },
      { x: 0.03, y: 0.2 },
    ];
    const snapshot = {
      ...variable,
      tolerances: { nominal: null, usl: 0.05, lsl: null },
      result: runoutResult(),
      distribution: "auto",
      modelCurve: curve,
    };
    const s = readStudy(snapshot);
    if (s?.kind !== "variable") throw new Error("not a variable view");
    expect(s.tolerances).toEqual({ usl: 0.05, lsl: null });
    expect(s.model).toEqual({ title: "распределение Вейбулла", curve });
    expect([s.status, s.index, s.cpk]).toEqual(["excellent", "Ppk", 1.95]);
    expect(s.figures).toEqual(
      expect.arrayContaining([
        { label: "Cp", value: "—" },
        { label: "Модель распределения", value: "распределение Вейбулла" },
        { label: "Метод", value: "процентильный метод" },
      ]),
    );
    // Without a stored curve the model's density is drawn from its parameters.
    const again = readStudy({ ...snapshot, modelCurve: undefined });
    expect(again?.kind === "variable" && (again.model?.curve.length ?? 0) > 100).toBe(true);
    const req = workbookRequest({ snapshot, protocolNo: "SPC-1", paramName: "Биение" }, {});
    expect(req.body).toMatchObject({ distribution: "auto", tolerances: { usl: 0.05, lsl: null } });
  });

  it("gauge cards name method, scheme and instrument; missing verdicts stay empty", () => {
    const anova = readStudy({
      meta: META,
      chartType: "GRR",
      msa: {
        method: "ANOVA",
        data: [
          [
            [1, 2],
            [1, 2],
          ],
          [
            [1, 2],
            [1, 2],
          ],
          [
            [1, 2],
            [1, 2],
          ],
        ],
        instrument: "Микрометр № 7",
        result: anovaResult(),
      },
    });
    expect(anova).toMatchObject({
      title: "Gage R&R · ANOVA · 3 дет. × 2 оп. × 2 повт. · СИ: Микрометр № 7",
      bases: [
        { label: "по изменчивости (TV)", verdict: "conditional", pct: "17,92" },
        { label: "по допуску", verdict: "unacceptable", pct: "30,60" },
      ],
    });
    const range = readStudy({
      meta: META,
      chartType: "GRR",
      msa: { method: "RANGE", a: [1, 2, 3, 4, 5], result: rangeResult() },
    });
    expect(range).toMatchObject({
      title: "Gage R&R · RANGE · 5 дет. × 2 оп. × 1 замер",
      bases: [{ label: "по допуску", verdict: null, pct: "—" }],
    });
    expect(range?.kind === "grr" && range.components[0]).toEqual({ label: "EV (сходимость)", text: "— · — %" });
  });

  it("a variable snapshot carries its figures, rule hits and conclusion", () => {
    const s = readStudy(variable);
    if (s?.kind !== "variable") throw new Error("not variable");
    // Levels one decimal finer than the saved setting (2), at least 3, whatever the tolerance's.
    expect(s.decimals).toBe(2);
    const figure = (label: string) => s.figures.find((f) => f.label === label)?.value;
    expect([figure("X̄ (CL)"), figure("UCL(x)"), figure("σ̂"), figure("MR̄ (CL)")]).toEqual([
      "10,008",
      "10,086",
      "0,032",
      "0,036",
    ]);
    expect([figure("Cp"), figure("Cpk"), figure("Ppk"), figure("Точек вне границ")]).toEqual([
      "1,59",
      "1,50",
      "1,37",
      "0",
    ]);
    expect(s.rules).toEqual(["◆ G2 (X): 7 подряд по одну сторону от CL (ГОСТ Р 51814.3) — точки 7, 8"]);
    expect(s.conclusion).toBe("Процесс воспроизводим с умеренным запасом. Процесс статистически управляем.");
  });

  it("attribute line", () => {
    const s = readStudy({ meta: META, chartType: "P", attribute: pChart({ outOfLimits: [2] }) });
    expect(s?.kind === "attribute" && s.line).toBe("CL 0,0429 · уровень несоотв. 0,0429 · вне границ: 1");
  });
});

describe("copies of a voided protocol", () => {
  vi.stubEnv("TZ", "Europe/Moscow");
  const protocol = (over: Partial<Protocol>): Protocol => ({
    id: 1,
    protocolNo: "MSA-3",
    paramName: "Длина",
    partName: "",
    operator: "",
    batchNo: "",
    status: "",
    kind: "MSA",
    createdAt: "2026-12-15T10:00:00Z",
    voidedAt: "",
    voidedBy: "",
    voidReason: "",
    characteristicId: null,
    sessionId: null,
    userId: null,
    snapshot: {},
    ...over,
  });
  const voided = { voidedAt: "2026-12-15T21:30:00Z", voidedBy: "Админ", voidReason: "ошибка ввода" };
  const mark = { voidedAt: "16.12.2026 00:30", voidedBy: "Админ", voidReason: "ошибка ввода" };

  it("carry the marks in meta, the print and the workbook; in force they carry none", () => {
    const p = protocol({ ...voided, snapshot: { meta: META, chartType: "XMR" } });
    expect(copySnapshot(journalCopy(p)).meta).toEqual({ ...META, ...mark });
    expect(journalCopy(p).mark).toEqual(mark);
    expect(reportMeta(journalCopy(p))).toEqual({ ...META, ...mark });
    const live = protocol({ snapshot: { meta: META } });
    expect(journalCopy(live).mark).toBeUndefined();
    expect(reportMeta(journalCopy(live))).toEqual(META);
    const anchor = { record: 12, hash16: "0123456789abcdef" };
    expect(reportMeta(journalCopy(protocol({ snapshot: { meta: META, auditAnchor: anchor } }))).auditAnchor).toEqual(
      anchor,
    );
    expect(reportMeta(journalCopy(protocol({ snapshot: { meta: META, auditAnchor: { record: "12" } } })))).toEqual(
      META,
    );
  });

  it("a gauge study exports by the GRR report with only what its msa has", () => {
    const req = workbookRequest(
      journalCopy(
        protocol({
          snapshot: {
            meta: { date: 5 },
            chartType: "grr",
            paramName: "Длина",
            msa: { method: "RANGE", a: [1], b: [2], usl: 3, result: rangeResult() },
          },
        }),
      ),
      { chart: "", histogram: "" },
    );
    expect(req.kind).toBe("grr");
    expect(req.fileName).toBe("GRR_MSA-3.xlsx");
    expect(req.body).toEqual({
      meta: { protocolNo: "MSA-3", date: "", operator: "", workshop: "", partName: "", drawingNo: "", batchNo: "" },
      paramName: "Длина",
      unit: "",
      method: "RANGE",
      a: [1],
      b: [2],
    });
  });

  it("a control chart exports by the SPC report with its pictures and events", () => {
    const req = workbookRequest(
      journalCopy(
        protocol({
          protocolNo: "",
          snapshot: {
            meta: META,
            chartType: "XMR",
            paramName: "Диаметр вала",
            values: [1, 2],
            tolerances: { nominal: 1, usl: 2, lsl: 0 },
            events: [{ pointIndex: 2, eventType: "Переналадка", createdAt: "x" }],
          },
        }),
      ),
      { chart: "data:c", histogram: "data:h" },
    );
    expect(req).toMatchObject({ kind: "spc", fileName: "SPC_SPC-Цех_2-2026-12-007.xlsx" });
    expect(req.body).toMatchObject({
      chartType: "XMR",
      values: [1, 2],
      chartPng: "data:c",
      histPng: "data:h",
      events: [{ pointIndex: 2, eventType: "Переналадка", comment: "", createdBy: "" }],
    });
  });

  it("the summary workbook gets the raw filter dates and the only workshop", () => {
    const report = {
      from: "2026-11-30T21:00:00Z",
      to: "",
      total: 0,
      byStatus: { excellent: 0, acceptable: 0, warning: 0, critical: 0 },
      byKind: { SPC: 0, MSA: 0 },
      grr: { acceptable: 0, conditional: 0, unacceptable: 0 },
      byProduct: [],
      voided: 2,
    };
    const body = summaryRequest(
      report,
      { from: "2026-12-01", to: "", kind: "SPC" },
      "Иванов",
      ["Цех 2"],
      new Date(2026, 11, 16),
    );
    expect(body.meta).toEqual({
      protocolNo: "",
      date: "16.12.2026",
      operator: "Иванов",
      workshop: "Цех 2",
      partName: "",
      drawingNo: "",
      batchNo: "",
    });
    expect(body.summary).toMatchObject({ from: "2026-12-01", to: "", voided: 2 });
    expect(summaryRequest(report, { from: "", to: "", kind: "" }, "И", ["1", "2"]).meta.workshop).toBe("");
  });
});
