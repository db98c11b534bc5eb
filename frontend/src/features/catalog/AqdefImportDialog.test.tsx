// @vitest-environment jsdom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import type { AqdefItem, AqdefPreview } from "../../api/aqdef";
import type { Characteristic } from "../../api/catalog";
import { jsonResponse, type Responder } from "../../testing/fake-fetch";
import { click, getButton, getText, mount, queryText, settle } from "../../testing/dom";
import { CatalogScreen } from "./CatalogScreen";

const diameter: Characteristic = {
  id: 100,
  operationId: 10,
  distribution: "normal",
  name: "Диаметр",
  unit: "мм",
  nominal: 1.5,
  lsl: 1,
  usl: 2,
  dataKind: "variable",
  subgroupSize: 1,
  instrumentId: null,
  chartType: "",
  active: true,
  number: "1",
};

const value = (v: string, more: Partial<AqdefItem["values"][number]> = {}) => ({
  value: v,
  attribute: 0,
  date: "",
  batch: "",
  operator: "",
  gauge: "",
  ...more,
});

const preview: AqdefPreview = {
  previewId: "p1",
  files: ["three.dfq"],
  encoding: "Windows-1251",
  product: { id: 1, name: "Втулка", drawingNo: "ВТ-101.02" },
  operation: { id: 10, name: "Токарная" },
  part: { number: "ВТ-101.02", name: "Втулка" },
  notes: ["K0100 (число характеристик) не указан: характеристики сосчитаны по полям"],
  notKept: "Даты, операторы и СИ из файла показаны для сверки и не сохраняются.",
  characteristics: [
    {
      number: "1",
      status: "changed",
      characteristicId: 100,
      changes: "USL: 2 → 2.5",
      passport: { name: "Диаметр", unit: "мм", nominal: 1.5, lsl: 1, usl: 2.5, dataKind: "variable", decimals: 2 },
      values: [value("1,52", { date: "12.08.2026/15:23:45", operator: "Иванов", gauge: "ШЦ-1" }), value("1,50")],
      excluded: [value("1,48", { attribute: 129 })],
      skipped: 1,
      draftCells: 4,
      batchNo: "П-18",
    },
    {
      number: "2",
      status: "new",
      characteristicId: null,
      changes: "",
      passport: { name: "Длина", unit: "мм", nominal: 3, lsl: 2, usl: 4, dataKind: "variable", decimals: null },
      values: [value("3,01")],
      excluded: [],
      skipped: 0,
      draftCells: 0,
      batchNo: "",
    },
  ],
};

function routes(more: Record<string, Responder>): Record<string, Responder> {
  return {
    "GET /api/products": () => jsonResponse(200, [{ id: 1, name: "Втулка", drawingNo: "ВТ-101.02", active: true }]),
    "GET /api/operations?productId=1": () =>
      jsonResponse(200, [{ id: 10, productId: 1, name: "Токарная", workshop: "", active: true }]),
    "GET /api/characteristics?operationId=10": () => jsonResponse(200, [diameter]),
    "GET /api/instruments": () => jsonResponse(200, []),
    ...more,
  };
}

async function chooseFiles(root: ParentNode, files: File[]) {
  const input = root.querySelector<HTMLInputElement>("input[type=file]");
  if (input === null) {
    throw new Error("no file field");
  }
  await act(async () => {
    Object.defineProperty(input, "files", { value: files, configurable: true });
    input.dispatchEvent(new Event("change", { bubbles: true }));
  });
}

async function openDialog(more: Record<string, Responder>) {
  const mounted = await mount(<CatalogScreen tab="items" isAdmin={false} onTab={vi.fn()} />, routes(more));
  await settle();
  await click(getButton(mounted.container, "Импорт AQDEF…"));
  return mounted;
}

describe("AQDEF import", () => {
  it("sends the files with the operation, shows the preview and applies it by its id", async () => {
    const { container, calls } = await openDialog({
      "POST /api/import/aqdef/preview": () => jsonResponse(200, preview),
      "POST /api/import/aqdef/apply": () => jsonResponse(200, { created: 1, updated: 1, unchanged: 0, values: 3 }),
    });
    expect(getText(container, "Импорт AQDEF — Токарная")).toBeTruthy();
    expect(getButton(container, "Применить").disabled).toBe(true);

    await chooseFiles(container, [new File(["K0100 3\n"], "three.dfq")]);
    await click(getButton(container, "Просмотреть"));
    const form = calls.find((c) => c.path === "/api/import/aqdef/preview")?.body as FormData;
    expect(form.get("operationId")).toBe("10");
    expect((form.get("file") as File).name).toBe("three.dfq");

    expect(getText(container, "Файл: three.dfq · кодировка Windows-1251")).toBeTruthy();
    expect(getText(container, preview.notes[0] ?? "")).toBeTruthy();
    expect(getText(container, preview.notKept)).toBeTruthy();
    const rows = [...container.querySelectorAll(".aqdef-table > tbody > tr")];
    expect(rows.map((r) => [...r.children].map((td) => td.firstChild?.textContent ?? ""))).toEqual([
      ["1", "Диаметр", "изменена", "USL: 2 → 2.5", "2", "1", "П-18"],
      ["2", "Длина", "новая", "—", "1", "0", "—"],
    ]);
    expect(rows[0]?.textContent).toContain("после 4 знач. черновика");
    expect(rows[0]?.textContent).toContain("пропущено (не измерено): 1");
    // Dates, operators and gauges are shown with the values.
    expect(rows[0]?.querySelector(".aqdef-values")?.textContent).toContain("12.08.2026/15:23:45ИвановШЦ-1");

    await click(getButton(container, "Применить"));
    expect(calls.find((c) => c.path === "/api/import/aqdef/apply")?.body).toBe(JSON.stringify({ previewId: "p1" }));
    expect(
      getText(container, "Импорт выполнен: новых характеристик 1, изменено 1, без изменений 0; значений добавлено 3."),
    ).toBeTruthy();
    expect(queryText(container, "Импорт AQDEF — Токарная")).toBeNull();
    // The catalogue is read again after the change.
    expect(calls.filter((c) => c.path === "/api/products")).toHaveLength(2);
  });

  it("keeps the dialog open with the program's refusal when the catalogue changed", async () => {
    const { container } = await openDialog({
      "POST /api/import/aqdef/preview": () => jsonResponse(200, preview),
      "POST /api/import/aqdef/apply": () =>
        jsonResponse(409, { error: "справочник изменился после просмотра — просмотрите файл заново" }),
    });
    await chooseFiles(container, [new File(["K0100 3\n"], "three.dfq")]);
    await click(getButton(container, "Просмотреть"));
    await click(getButton(container, "Применить"));
    expect(getText(container, "справочник изменился после просмотра — просмотрите файл заново")).toBeTruthy();
    expect(getText(container, "Импорт AQDEF — Токарная")).toBeTruthy();
  });

  it("refuses a file over 32 MB before sending anything", async () => {
    const { container, calls } = await openDialog({});
    const big = new File(["x"], "big.dfq");
    Object.defineProperty(big, "size", { value: 32 * 1024 * 1024 + 1 });
    await chooseFiles(container, [big]);
    await click(getButton(container, "Просмотреть"));
    expect(getText(container, "файл больше 32 МБ — импорт отклонён")).toBeTruthy();
    expect(calls.some((c) => c.path.startsWith("/api/import"))).toBe(false);
  });
});
