// @vitest-environment jsdom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Characteristic, Instrument, Operation, Product } from "../../api/catalog";
import { jsonResponse, type FakeRequest, type Responder } from "../../testing/fake-fetch";
import { click, getButton, getText, mount, queryText, settle, submit, type } from "../../testing/dom";
import { CatalogScreen } from "./CatalogScreen";

const product: Product = { id: 1, name: "Вал", drawingNo: "ВП-01", active: true };
const operation: Operation = { id: 10, productId: 1, name: "Токарная", workshop: "Цех 1", active: true };
const diameter: Characteristic = {
  id: 100,
  operationId: 10,
  name: "Диаметр",
  unit: "мм",
  nominal: 20,
  lsl: 19.979,
  usl: 20,
  dataKind: "variable",
  subgroupSize: 1,
  instrumentId: 7,
  chartType: "",
  active: true,
  distribution: "normal",
};
const micrometer: Instrument = {
  id: 7,
  designation: "М-25",
  kind: "Микрометр",
  unit: "мм",
  resolution: 0.001,
  rangeMin: 0,
  rangeMax: 25,
  verifiedAt: "",
  verifiedUntil: "",
  note: "",
  active: true,
};

function catalogRoutes(more: Record<string, Responder> = {}): Record<string, Responder> {
  return {
    "GET /api/products": () => jsonResponse(200, [product, { id: 2, name: "Крышка", drawingNo: "", active: false }]),
    "GET /api/operations?productId=1": () => jsonResponse(200, [operation]),
    "GET /api/operations?productId=2": () => jsonResponse(200, []),
    "GET /api/characteristics?operationId=10": () =>
      jsonResponse(200, [
        diameter,
        { ...diameter, id: 101, name: "Ra", chartType: "MER", instrumentId: null, active: false },
      ]),
    "GET /api/instruments": () => jsonResponse(200, [micrometer]),
    "GET /api/users": () => jsonResponse(200, [{ id: 3, name: "Орлов", role: "admin", active: true }]),
    ...more,
  };
}

/** The input (or select) of the labelled field. */
function field(root: ParentNode, label: string): HTMLInputElement {
  const span = [...root.querySelectorAll(".field__label")].find((e) => e.textContent === label);
  const input = span?.parentElement?.querySelector("input, select");
  if (input == null) {
    throw new Error(`no field ${label}`);
  }
  return input as HTMLInputElement;
}

async function choose(select: HTMLInputElement, value: string) {
  const set = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value")?.set;
  await act(async () => {
    set?.call(select, value);
    select.dispatchEvent(new Event("change", { bubbles: true }));
  });
}

function body(req: FakeRequest | undefined): unknown {
  return JSON.parse(String(req?.body));
}

const mounted = (tab: "items" | "si" | "users", isAdmin: boolean, routes: Record<string, Responder>) =>
  mount(<CatalogScreen tab={tab} isAdmin={isAdmin} onTab={vi.fn()} />, routes);

describe("catalogue screen", () => {
  afterEach(() => vi.restoreAllMocks());

  it("shows the items with archive marks, chart and instrument columns; engineers get no users tab", async () => {
    const { container, calls } = await mounted("users", false, catalogRoutes());
    await settle();
    expect(calls.some((c) => c.path === "/api/users")).toBe(false);
    expect(queryText(container, "Пользователи")).toBeNull();
    const row = getText(container, "Диаметр").closest("tr");
    expect([...(row?.querySelectorAll("td") ?? [])].map((td) => td.textContent)).toEqual([
      "Диаметр",
      "мм",
      "20",
      "19,979",
      "20",
      "1",
      "авто · X-MR",
      "Микрометр № М-25",
    ]);
    expect(getText(container, "Ra · архив").closest("tr")?.textContent).toContain("MER [Р]");
    expect(getText(container, "Крышка · архив")).toBeTruthy();
  });

  it("shows each instrument's verification state, counted from today's local date", async () => {
    const day = (shift: number) => {
      const d = new Date();
      d.setDate(d.getDate() + shift);
      return [d.getFullYear(), d.getMonth() + 1, d.getDate()].map((n) => String(n).padStart(2, "0")).join("-");
    };
    const list = [
      { ...micrometer, id: 1, designation: "А-1", verifiedUntil: day(-2) },
      { ...micrometer, id: 2, designation: "А-2", verifiedUntil: day(10) },
      { ...micrometer, id: 3, designation: "А-3", verifiedUntil: day(31) },
      { ...micrometer, id: 4, designation: "А-4", verifiedUntil: "" },
    ];
    const { container } = await mounted(
      "si",
      false,
      catalogRoutes({ "GET /api/instruments": () => jsonResponse(200, list) }),
    );
    await settle();
    const cells = [...container.querySelectorAll<HTMLElement>(".verification")];
    expect(cells.map((c) => [c.dataset.state, c.title])).toEqual([
      ["expired", "Поверка просрочена на 2 дн."],
      ["soon", "До окончания поверки 10 дн."],
      ["valid", "До окончания поверки 31 дн."],
      ["unknown", "Дата окончания поверки не задана"],
    ]);
    expect(cells[3]?.textContent).toBe("— не задана");
    expect(getText(container, "Микрометр № А-2").closest("tr")?.textContent).toContain("0,001 мм0…25 мм");
  });

  it("searches the current tab and tells when nothing matches", async () => {
    const { container } = await mounted("items", true, catalogRoutes());
    await settle();
    await type(container.querySelector("input[type=search]") as HTMLInputElement, "ДИАМ");
    expect(queryText(container, "Ra · архив")).toBeNull();
    expect(getText(container, "Токарная · Цех 1")).toBeTruthy();
    await type(container.querySelector("input[type=search]") as HTMLInputElement, "зубчатое");
    expect(getText(container, "Ничего не найдено. Уточните запрос или сбросьте поиск крестиком.")).toBeTruthy();
    await click(container.querySelector<HTMLElement>("button[aria-label='Сбросить поиск']") as HTMLElement);
    expect(getText(container, "Диаметр")).toBeTruthy();
  });

  it("creates a characteristic with a symmetric tolerance and reads the catalogue again", async () => {
    let posted: FakeRequest | undefined;
    const { container, calls } = await mounted(
      "items",
      true,
      catalogRoutes({
        "POST /api/characteristics": (req) => {
          posted = req;
          return jsonResponse(201, { ...diameter, id: 102 });
        },
      }),
    );
    await settle();
    await click(getButton(container, "+ характеристика"));
    expect(getText(container, "Паспорт характеристики · новый")).toBeTruthy();
    expect(document.activeElement).toBe(field(container, "Наименование"));
    await type(field(container, "Наименование"), "Длина");
    await type(field(container, "Номинал"), "10");
    await click(getText(container, "Симметричный ±"));
    await type(field(container, "Допуск ± Δ"), "-0,05");
    expect(getText(container, "LSL (вычислено)").nextElementSibling?.textContent).toBe("9,95");
    expect(getText(container, "USL (вычислено)").nextElementSibling?.textContent).toBe("10,05");
    await click(getText(container, "Ввести границы вручную"));
    expect([field(container, "LSL").value, field(container, "USL").value]).toEqual(["9,95", "10,05"]);
    await click(getText(container, "Симметричный ±"));
    await type(field(container, "Объём подгруппы n"), "4,7");
    await choose(field(container, "Знаков после запятой"), "3");
    const before = calls.length;
    await submit(getButton(container, "Сохранить"));
    expect(body(posted)).toEqual({
      operationId: 10,
      name: "Длина",
      unit: "",
      nominal: 10,
      lsl: 9.95,
      usl: 10.05,
      dataKind: "variable",
      subgroupSize: 4,
      instrumentId: null,
      chartType: "",
      decimals: 3,
      distribution: "normal",
    });
    expect(calls.slice(before + 1).some((c) => c.path === "/api/products")).toBe(true);
    expect(queryText(container, "Паспорт характеристики · новый")).toBeNull();
  });

  it("shows a refusal in the panel and keeps what was typed; an existing record is sent whole", async () => {
    let put: FakeRequest | undefined;
    const { container } = await mounted(
      "items",
      true,
      catalogRoutes({
        "PUT /api/characteristics/100": (req) => {
          put = req;
          return jsonResponse(422, { error: "USL должен быть строго больше LSL (ТЗ §8)" });
        },
      }),
    );
    await settle();
    await click(getText(container, "Диаметр"));
    await type(field(container, "LSL"), "20,5");
    await choose(field(container, "Тип карты"), "XS");
    await choose(field(container, "Модель распределения (воспроизводимость)"), "weibull");
    await type(field(container, "Причина изменения (необязательно)"), " уточнён чертёж ");
    // The chosen model is explained in one line under the choice.
    expect(container.textContent).toContain("Величины, ограниченные нулём снизу");
    await submit(getButton(container, "Сохранить"));
    expect(getText(container, "⚠ USL должен быть строго больше LSL (ТЗ §8)")).toBeTruthy();
    expect(field(container, "LSL").value).toBe("20,5");
    expect(body(put)).toMatchObject({
      lsl: 20.5,
      usl: 20,
      chartType: "XS",
      instrumentId: 7,
      decimals: null,
      active: true,
      distribution: "weibull",
      reason: "уточнён чертёж",
    });
    expect(body(put)).not.toHaveProperty("id");
  });

  it("deletes after the question with the reason given and shows a refusal of a record in use", async () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    const { container, calls } = await mounted(
      "items",
      true,
      catalogRoutes({
        "DELETE /api/products/1?reason=%D0%B8%D0%B7%D0%B4%D0%B5%D0%BB%D0%B8%D0%B5%20%D1%81%D0%BD%D1%8F%D1%82%D0%BE":
          () =>
            jsonResponse(409, {
              error:
                "удаление невозможно: по этой ветке есть история измерений/протоколы — деактивируйте запись вместо удаления",
            }),
      }),
    );
    await settle();
    await click(getText(container, "Вал · ВП-01"));
    await type(field(container, "Причина изменения (необязательно)"), "изделие снято");
    await click(getButton(container, "Удалить"));
    expect(calls.some((c) => c.method === "DELETE")).toBe(false);
    expect(confirm).toHaveBeenCalledWith(
      "Удалить: изделие? Запись с вложенными данными или историей измерений не удаляется — используйте архив.",
    );
    await click(getButton(container, "Удалить"));
    expect(
      getText(
        container,
        "⚠ удаление невозможно: по этой ветке есть история измерений/протоколы — деактивируйте запись вместо удаления",
      ),
    ).toBeTruthy();
  });

  it("refuses a user without a role before any request and resets a PIN after the question", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    const { container, calls } = await mounted(
      "users",
      true,
      catalogRoutes({
        "POST /api/auth/reset/3": () => new Response(null, { status: 204 }),
      }),
    );
    await settle();
    await click(getButton(container, "+ Пользователь"));
    await type(field(container, "ФИО"), "<b>Новиков</b>");
    await submit(getButton(container, "Сохранить"));
    expect(getText(container, "⚠ Выберите роль пользователя.")).toBeTruthy();
    expect(calls.some((c) => c.method === "POST")).toBe(false);
    await click(getButton(container, "Сбросить"));
    expect(window.confirm).toHaveBeenCalledWith(
      "Сбросить PIN пользователя «Орлов»? Новый PIN он задаст при следующем входе.",
    );
    expect(getText(container, "PIN «Орлов» сброшен.")).toBeTruthy();
  });
});
