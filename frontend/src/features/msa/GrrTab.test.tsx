// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TreeProduct } from "../../api/tree";
import { jsonResponse, type FakeRequest } from "../../testing/fake-fetch";
import { click, getButton, getText, mount, queryText, settle, type } from "../../testing/dom";
import { GRR_DRAFT_KEY } from "./draft";
import { GrrTab } from "./GrrTab";

// jsdom has no canvas: the charts are left out of these tests.
vi.mock("./Chart", () => ({ Chart: () => null }));

const user = { id: 7, name: "Петрова Анна", role: "engineer" as const };

const tree: TreeProduct[] = [
  {
    id: 1,
    name: "Вал",
    drawingNo: "В-01",
    active: true,
    operations: [
      {
        id: 10,
        productId: 1,
        name: "Токарная",
        workshop: "Цех 1",
        active: true,
        characteristics: [
          {
            id: 42,
            operationId: 10,
            name: "Диаметр",
            unit: "мм",
            nominal: 20,
            lsl: 19.9,
            usl: 20.1,
            dataKind: "variable",
            subgroupSize: 1,
            instrumentId: 3,
            chartType: "",
            active: true,
            distribution: "normal",
            suggestedChart: "XMR",
          },
        ],
      },
    ],
  },
];

const instruments = [
  {
    id: 3,
    designation: "0042",
    kind: "Микрометр",
    unit: "мм",
    resolution: 0.001,
    rangeMin: null,
    rangeMax: null,
    verifiedAt: "",
    verifiedUntil: "2027-01-01",
    note: "",
    active: true,
  },
];

const answer = {
  method: "ANOVA",
  ev: 0.01,
  av: 0.02,
  int: 0,
  grr: 0.0224,
  pv: 0.3,
  tv: 0.3008,
  pctEv: 3.3,
  pctAv: 6.6,
  pctInt: 0,
  pctGrr: 7.44,
  pctPv: 99.7,
  ndc: 18.9,
  ndcFloor: 18,
  ndcOk: true,
  verdictTv: "acceptable",
  pctGrrTol: 67.2,
  verdictTol: "unacceptable",
  msParts: 1,
  msOperators: 0.1,
  msInteraction: 0.001,
  msError: 0.002,
  pooled: true,
  distinctValues: 8,
  resolution: 0.01,
  sheet: null,
  conclusion: "Заключение сервера.",
};

function draft(extra: object = {}) {
  const cells = new Array<string>(8).fill("");
  cells.splice(0, 8, "1", "1,1", "2", "2,1", "3", "3,1", "4", "4,2");
  return {
    method: "ANOVA",
    parts: 2,
    operators: 2,
    trials: 2,
    cells,
    lsl: "19,9",
    usl: "20,1",
    paramName: "Диаметр",
    unit: "мм",
    characteristicId: 42,
    instrumentId: 3,
    operatorNames: ["Иванов Иван", ""],
    savedAt: Date.now(),
    ...extra,
  };
}

const wait = (ms: number) => act(() => new Promise((r) => setTimeout(r, ms)));

function routes(extra: Record<string, (r: FakeRequest) => Response> = {}) {
  return {
    "GET /api/tree": () => jsonResponse(200, tree),
    "GET /api/instruments": () => jsonResponse(200, instruments),
    "GET /api/users": () => jsonResponse(200, [{ id: 7, name: "Петрова Анна", role: "engineer", active: true }]),
    "POST /api/msa/grr": () => jsonResponse(200, answer),
    ...extra,
  };
}

const bodies = (calls: FakeRequest[], key: string) =>
  calls
    .filter((c) => `${c.method} ${c.path}` === key)
    .map((c) => JSON.parse(String(c.body)) as Record<string, unknown>);

describe("gauge R&R tab", () => {
  // A screen left by the previous test stores its draft when it is unmounted.
  beforeEach(() => localStorage.clear());
  afterEach(() => vi.restoreAllMocks());

  it("computes the restored study once, 250 ms after the last change, and explains the verdicts", async () => {
    localStorage.setItem(GRR_DRAFT_KEY, JSON.stringify(draft()));
    const { container, calls } = await mount(<GrrTab user={user} learnHref="#/learn/grr" />, routes());
    await settle();
    const cell = container.querySelector<HTMLInputElement>('input[aria-label="Деталь 1, A1 — Иванов"]');
    expect(cell?.value).toBe("1");
    await type(cell!, "1,05");
    await wait(100);
    await type(cell!, "1,06");
    await wait(400);
    await settle();
    const sent = bodies(calls, "POST /api/msa/grr");
    expect(sent).toEqual([
      {
        method: "ANOVA",
        data: [
          [
            [1.06, 1.1],
            [2, 2.1],
          ],
          [
            [3, 3.1],
            [4, 4.2],
          ],
        ],
        lsl: 19.9,
        usl: 20.1,
        operatorNames: ["Иванов Иван", ""],
      },
    ]);
    expect(getText(container, "%GRR 7,44 %")).toBeTruthy();
    expect(getText(container, "НЕГОДНО (> 30 %)")).toBeTruthy();
    expect(getText(container, "Вердикты по двум базам разные — это нормально.")).toBeTruthy();
    expect(getText(container, "Средние квадраты (ANOVA) · взаимодействие объединено с ошибкой")).toBeTruthy();
    expect(getText(container, "Контролёры: A — Иванов Иван · B — B")).toBeTruthy();
  });

  it("unlinks a remembered characteristic that left the tree and keeps what was typed", async () => {
    localStorage.setItem(GRR_DRAFT_KEY, JSON.stringify(draft({ characteristicId: 99, paramName: "Старый параметр" })));
    const { container } = await mount(<GrrTab user={user} learnHref="#/learn/grr" />, routes());
    await settle();
    expect(
      getText(container, "Ранее выбранная характеристика не найдена в справочнике — привязка снята."),
    ).toBeTruthy();
    expect(container.querySelector<HTMLSelectElement>("select")?.value).toBe("");
    expect(container.querySelector<HTMLInputElement>('input[placeholder="напр., Длина (габарит)"]')?.value).toBe(
      "Старый параметр",
    );
  });

  it("asks before a smaller scheme drops filled cells and keeps the old scheme when refused", async () => {
    localStorage.setItem(GRR_DRAFT_KEY, JSON.stringify(draft()));
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    const { container } = await mount(<GrrTab user={user} learnHref="#/learn/grr" />, routes());
    await settle();
    const method = [...container.querySelectorAll("label")]
      .find((l) => l.textContent?.startsWith("Метод"))!
      .querySelector("select")!;
    await act(async () => {
      method.value = "RANGE";
      method.dispatchEvent(new Event("change", { bubbles: true }));
    });
    expect(confirm).toHaveBeenCalledWith("Заполненных ячеек вне новой схемы: 4 — они будут удалены. Продолжить?");
    expect(method.value).toBe("ANOVA");
    expect(container.querySelector('input[aria-label="Деталь 1, A2"]')).not.toBeNull();
  });

  it("saves the protocol with an empty number when none is issued, then reuses it", async () => {
    localStorage.setItem(GRR_DRAFT_KEY, JSON.stringify(draft()));
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    const { container, calls } = await mount(
      <GrrTab user={user} learnHref="#/learn/grr" />,
      routes({
        "POST /api/protocol/next?kind=MSA": () => jsonResponse(500, { error: "нет связи" }),
        "POST /api/protocols": () => jsonResponse(201, { id: 5, protocolNo: "MSA-Цех 1-2026-12-007", createdAt: "" }),
      }),
    );
    await wait(400);
    await settle();
    await click(getButton(container, "Протокол PDF"));
    await settle();
    expect(warn).toHaveBeenCalledWith("MSA: номер протокола не получен, номер выдаст журнал:", expect.anything());
    expect(getText(container, "Протокол MSA-Цех 1-2026-12-007 — в журнале")).toBeTruthy();
    const [saved] = bodies(calls, "POST /api/protocols");
    expect(saved).toMatchObject({
      protocolNo: "",
      workshop: "Цех 1",
      characteristicId: 42,
      sessionId: null,
      userId: 7,
      paramName: "Диаметр",
      partName: "Вал",
      operator: "Петрова Анна",
      batchNo: "",
      status: "grr-unacceptable",
    });
    expect(saved?.snapshot).toMatchObject({
      chartType: "GRR",
      paramName: "Диаметр",
      unit: "мм",
      meta: { protocolNo: "", workshop: "Цех 1", partName: "Вал", drawingNo: "В-01", operator: "Петрова Анна" },
      msa: {
        method: "ANOVA",
        usl: 20.1,
        lsl: 19.9,
        instrument: "Микрометр № 0042",
        instrumentVerifiedUntil: "2027-01-01",
      },
    });
    expect(open).toHaveBeenCalled();
    expect(alert).toHaveBeenCalledWith(
      "Окно печати заблокировано браузером — разрешите всплывающие окна для программы.",
    );

    await click(getButton(container, "Протокол PDF"));
    expect(bodies(calls, "POST /api/protocols")).toHaveLength(1);
  });

  it("shows the server's failure and the note for a lone limit, without a result", async () => {
    localStorage.setItem(GRR_DRAFT_KEY, JSON.stringify(draft({ lsl: "" })));
    const { container } = await mount(
      <GrrTab user={user} learnHref="#/learn/grr" />,
      routes({
        "POST /api/msa/grr": () => jsonResponse(422, { error: "msa: нулевая полная изменчивость" }),
      }),
    );
    await wait(400);
    await settle();
    expect(
      getText(container, "Допуск задаётся парой USL+LSL (или не задаётся — тогда только вердикт по TV)."),
    ).toBeTruthy();
    expect(getText(container, "⚠ Ошибка расчёта: msa: нулевая полная изменчивость")).toBeTruthy();
    expect(getButton(container, "Протокол PDF").disabled).toBe(true);
    expect(queryText(container, "по изменчивости (TV)")).toBeNull();
  });
});
