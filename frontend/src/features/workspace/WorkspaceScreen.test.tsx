// @vitest-environment jsdom
import { act } from "react";
import { expect, test } from "vitest";
import type { Selection } from "../../lib/selection";
import { getButton, getText, mount, settle } from "../../testing/dom";
import { jsonResponse, type FakeRequest } from "../../testing/fake-fetch";
import { WorkspaceScreen } from "./WorkspaceScreen";

const selection: Selection = {
  product: { id: 1, name: "Вал", drawingNo: "В-1", active: true, operations: [] },
  operation: { id: 2, productId: 1, name: "Токарная", workshop: "Цех 1", active: true, characteristics: [] },
  characteristic: {
    id: 3,
    operationId: 2,
    name: "Диаметр",
    unit: "мм",
    nominal: 10,
    lsl: 9.9,
    usl: 10.1,
    dataKind: "variable",
    subgroupSize: 1,
    instrumentId: null,
    chartType: "",
    active: true,
    distribution: "normal",
    suggestedChart: "XMR",
  },
};
const user = { id: 5, name: "Орлов", role: "engineer" as const };
const SESSION = {
  id: 9,
  characteristicId: 3,
  userId: 5,
  batchNo: "",
  status: "draft",
  cells: [],
  createdAt: "",
  updatedAt: "",
};

const wait = (ms: number) => act(() => new Promise((r) => setTimeout(r, ms)));

async function typeCell(container: HTMLElement, label: string, text: string) {
  const input = container.querySelector<HTMLInputElement>(`input[aria-label="${label}"]`);
  if (input === null) throw new Error(`no cell ${label}`);
  const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set;
  await act(async () => {
    set?.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

test("a failing computation shows its note, keeps the cells, and the draft is written apart from it", async () => {
  const puts: FakeRequest[] = [];
  const computes: FakeRequest[] = [];
  const { container } = await mount(<WorkspaceScreen selection={selection} user={user} onLearn={null} />, {
    "GET /api/sessions/draft?characteristicId=3": () => jsonResponse(404, { error: "запись не найдена" }),
    "GET /api/characteristics/3/baselines": () => jsonResponse(200, []),
    "POST /api/sessions": () => jsonResponse(201, SESSION),
    "PUT /api/sessions/9": (req) => {
      puts.push(req);
      return new Response(null, { status: 204 });
    },
    "POST /api/compute": (req) => {
      computes.push(req);
      return jsonResponse(500, { error: "сбой" });
    },
  });
  await settle();
  for (const [i, v] of ["10,01", "9,98", "10,03", "abc"].entries()) {
    await typeCell(container, `${i + 1}.1`, v);
  }
  await wait(300);
  getText(container, "Нужно ≥ 5 значений (ТЗ §8). Введено: 3.");
  expect(getText(container, "Ошибка расчёта на сервере: сбой")).toBeTruthy();
  // One request for the last state only: the earlier keystrokes were within the debounce.
  expect(computes.map((r) => JSON.parse(String(r.body)) as unknown)).toEqual([
    { chartType: "XMR", values: [10.01, 9.98, 10.03], tolerances: { nominal: 10, usl: 10.1, lsl: 9.9 }, bins: 0 },
  ]);
  await wait(500);
  expect(puts.map((r) => (JSON.parse(String(r.body)) as { cells: string[] }).cells.slice(0, 4))).toEqual([
    ["10,01", "9,98", "10,03", "abc"],
  ]);
  expect(container.querySelector('[role="status"]')?.textContent).toMatch(/^Черновик сохранён \d\d:\d\d$/);
  expect(container.querySelector<HTMLInputElement>('input[aria-label="4.1"]')?.value).toBe("abc");
  expect(getButton(container, "Экспорт PDF").disabled).toBe(true);
});
