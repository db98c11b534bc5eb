// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { TreeProduct } from "../../api/tree";
import { jsonResponse } from "../../testing/fake-fetch";
import { click, getButton, getText, mount, queryText, settle } from "../../testing/dom";
import { PickerScreen } from "./PickerScreen";
import { RECENTS_KEY, readRecents } from "./recents";

function characteristic(id: number, name: string, extra: object = {}) {
  return {
    id,
    operationId: 10,
    name,
    unit: "мм",
    nominal: 20,
    lsl: 19.979,
    usl: 20,
    dataKind: "variable",
    subgroupSize: 1,
    instrumentId: null,
    chartType: "",
    active: true,
    distribution: "normal",
    suggestedChart: "XMR",
    ...extra,
  };
}

const tree: TreeProduct[] = [
  {
    id: 1,
    name: "Вал",
    drawingNo: "ВП-01",
    active: true,
    operations: [
      {
        id: 10,
        productId: 1,
        name: "Токарная",
        workshop: "Цех 1",
        active: true,
        characteristics: [
          characteristic(42, "Диаметр"),
          characteristic(43, "Ra", {
            unit: "",
            nominal: null,
            lsl: null,
            usl: 0.8,
            chartType: "MER",
            suggestedChart: "MER",
            subgroupSize: 3,
          }),
        ],
      },
      { id: 11, productId: 1, name: "Шлифовальная", workshop: "Цех 2", active: true, characteristics: [] },
    ],
  },
  { id: 2, name: "Крышка", drawingNo: "", active: true, operations: [] },
];

const withTree = { "GET /api/tree": () => jsonResponse(200, tree) };

function passportValue(root: ParentNode, label: string): string {
  const dt = [...root.querySelectorAll("dt")].find((e) => e.textContent === label);
  return dt?.nextElementSibling?.textContent ?? "(нет строки)";
}

describe("characteristic picker", () => {
  beforeEach(() => localStorage.clear());

  it("preselects the route's characteristic, shows its passport and starts it", async () => {
    const onStart = vi.fn();
    const { container } = await mount(<PickerScreen preselectId={43} onStart={onStart} />, withTree);
    await settle();
    expect(
      ["Характеристика", "Единица", "Номинал", "LSL … USL", "Подгруппа n", "Карта"].map((l) =>
        passportValue(container, l),
      ),
    ).toEqual(["Ra", "—", "—", "— … 0,8", "3", "Me-R (медианная) [РУЧНОЙ]"]);
    expect(getText(container, "—…0,8 · MER")).toBeTruthy();
    await click(getButton(container, "НАЧАТЬ ИЗМЕРЕНИЯ"));
    expect(onStart.mock.calls[0]?.[0].characteristic.id).toBe(43);
    expect(readRecents().map((e) => [e.id, e.path])).toEqual([[43, "Вал · Токарная"]]);
  });

  it("clears the lower columns when a higher one changes", async () => {
    const { container } = await mount(<PickerScreen preselectId={42} onStart={vi.fn()} />, withTree);
    await settle();
    expect(passportValue(container, "Карта")).toBe("X-MR (индивидуальные)");
    await click(getText(container, "Шлифовальная"));
    expect(getText(container, "Нет характеристик")).toBeTruthy();
    expect(
      getText(container, "Выберите характеристику — паспорт появится здесь для проверки перед вводом."),
    ).toBeTruthy();
    await click(getText(container, "Крышка"));
    expect(getText(container, "Нет операций")).toBeTruthy();
    expect(queryText(container, "Токарная")).toBeNull();
  });

  it("selects a recent entry in the tree, or says that it is no longer active", async () => {
    localStorage.setItem(
      RECENTS_KEY,
      JSON.stringify([
        { id: 99, path: "Вал · Старая", name: "Конусность", unit: "", nominal: null, lsl: 1, usl: 2, chart: "XMR" },
        {
          id: 42,
          path: "Вал · Токарная",
          name: "Диаметр",
          unit: "мм",
          nominal: 20,
          lsl: 19.979,
          usl: 20,
          chart: "XMR",
        },
      ]),
    );
    const { container } = await mount(<PickerScreen preselectId={null} onStart={vi.fn()} />, withTree);
    await settle();
    expect(getText(container, "— · ном — · 1…2")).toBeTruthy();
    expect(getText(container, "мм · ном 20 · 19,979…20")).toBeTruthy();

    await click(getText(container, "Вал · Токарная"));
    expect(passportValue(container, "Характеристика")).toBe("Диаметр");
    await click(getText(container, "Вал · Старая"));
    expect(getText(container, "⚠ Характеристика «Конусность» больше не активна — выберите из списка.")).toBeTruthy();
    expect(queryText(container, "НАЧАТЬ ИЗМЕРЕНИЯ")).toBeNull();
  });

  it("shows a failed tree as its message and keeps recents unusable until a tree exists", async () => {
    localStorage.setItem(RECENTS_KEY, '[{"id":42,"name":"Диаметр"}]');
    const { container } = await mount(<PickerScreen preselectId={42} onStart={vi.fn()} />, {
      "GET /api/tree": () => jsonResponse(401, { error: "сессия истекла — войдите заново" }),
    });
    await settle();
    expect(getText(container, "⚠ сессия истекла — войдите заново")).toBeTruthy();
    expect(getText(container, "Диаметр").closest("button")?.disabled).toBe(true);
  });

  it("tells an empty catalogue", async () => {
    const { container } = await mount(<PickerScreen preselectId={null} onStart={vi.fn()} />, {
      "GET /api/tree": () => jsonResponse(200, []),
    });
    await settle();
    expect(
      getText(
        container,
        "Справочник пуст. Инженер заводит изделия и характеристики в разделе «Изделия и характеристики».",
      ),
    ).toBeTruthy();
  });
});
