// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { createApiClient } from "../../api/client";
import { createFakeFetch, jsonResponse, type FakeRequest } from "../../testing/fake-fetch";
import { DraftSaver, LOOKUP_GRACE_MS, SAVE_DELAY_MS, type DraftContent } from "./use-draft";

const SESSION = {
  id: 7,
  characteristicId: 3,
  userId: 1,
  batchNo: "",
  status: "draft",
  cells: [],
  createdAt: "",
  updatedAt: "2026-12-15T10:00:00Z",
};

function setup(routes: Parameters<typeof createFakeFetch>[0]) {
  const fake = createFakeFetch(routes);
  const content: DraftContent = { cells: [""], batchNo: "" };
  const lines: string[] = [];
  const restored: string[][] = [];
  const saver = new DraftSaver(createApiClient({ fetch: fake.fetch }), 3, 1, "Орлов", {
    content: () => ({ cells: [...content.cells], batchNo: content.batchNo }),
    onRestore: (d) => restored.push(d.cells),
    onFound: () => {},
    onLine: (text) => lines.push(text),
  });
  return { fake, content, lines, restored, saver };
}

const puts = (calls: FakeRequest[]) =>
  calls.filter((c) => c.method === "PUT").map((c) => JSON.parse(String(c.body)) as DraftContent);

describe("DraftSaver", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  test("restores a found draft only when nothing was typed, and writes 600 ms after the last change", async () => {
    const { fake, content, lines, restored, saver } = setup({
      "GET /api/sessions/draft?characteristicId=3": () => jsonResponse(200, { ...SESSION, cells: ["1", "2"] }),
      "PUT /api/sessions/7": () => new Response(null, { status: 204 }),
    });
    saver.open();
    await vi.advanceTimersByTimeAsync(0);
    expect(restored).toEqual([["1", "2"]]);
    content.cells = ["1", "2", "3"];
    saver.changed();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS - 100);
    content.cells = ["1", "2", "3", "4"];
    saver.changed();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS - 100);
    expect(puts(fake.calls)).toEqual([]);
    await vi.advanceTimersByTimeAsync(100);
    expect(puts(fake.calls)).toEqual([{ cells: ["1", "2", "3", "4"], batchNo: "" }]);
    expect(lines[0]).toBe("Сохранение…");
    expect(lines[1]).toMatch(/^Черновик сохранён \d\d:\d\d$/);
  });

  test("typing before the lookup answers: no restore, the first write creates the draft", async () => {
    let answer: (r: Response) => void = () => {};
    const { fake, content, restored, saver } = setup({
      "GET /api/sessions/draft?characteristicId=3": () => new Promise<Response>((r) => (answer = r)),
      "POST /api/sessions": () => jsonResponse(201, SESSION),
      "PUT /api/sessions/7": () => new Response(null, { status: 204 }),
    });
    saver.open();
    content.cells = ["5"];
    saver.changed();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(fake.calls.map((c) => c.method)).toEqual(["GET"]); // saving waits for the lookup
    await vi.advanceTimersByTimeAsync(LOOKUP_GRACE_MS);
    expect(puts(fake.calls)).toEqual([{ cells: ["5"], batchNo: "" }]);
    answer(jsonResponse(404, { error: "запись не найдена" }));
    await vi.advanceTimersByTimeAsync(0);
    expect(restored).toEqual([]);
  });

  test("a failed write keeps the change and is tried again; a change during a write is written after it", async () => {
    let fail = true;
    let release: () => void = () => {};
    const { fake, content, lines, saver } = setup({
      "GET /api/sessions/draft?characteristicId=3": () => jsonResponse(200, SESSION),
      "PUT /api/sessions/7": () => {
        if (fail) {
          return jsonResponse(500, { error: "диск полон" });
        }
        return new Promise<Response>((r) => (release = () => r(new Response(null, { status: 204 }))));
      },
    });
    saver.open();
    await vi.advanceTimersByTimeAsync(0);
    content.cells = ["1"];
    saver.changed();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(lines.at(-1)).toBe("Черновик НЕ сохранён: диск полон");
    fail = false;
    await vi.advanceTimersByTimeAsync(5000);
    expect(puts(fake.calls)).toHaveLength(2);
    content.cells = ["1", "2"];
    saver.changed(); // while the retry is still running
    release();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(puts(fake.calls).at(-1)).toEqual({ cells: ["1", "2"], batchNo: "" });
    expect(lines.at(-1)).toMatch(/^Черновик сохранён/);
  });

  test("after a protocol closes the draft the next change creates a new one; older answers are dropped", async () => {
    let created = 7;
    const { fake, saver } = setup({
      "GET /api/sessions/draft?characteristicId=3": () => jsonResponse(200, SESSION),
      "POST /api/sessions": () => jsonResponse(201, { ...SESSION, id: ++created }),
      "PUT /api/sessions/8": () => new Response(null, { status: 204 }),
    });
    saver.open();
    await vi.advanceTimersByTimeAsync(0);
    expect(saver.draftId()).toBe(7);
    saver.closed();
    expect(saver.draftId()).toBeNull();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(fake.calls).toHaveLength(1); // nothing written without a change
    saver.changed();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(saver.draftId()).toBe(8);
    expect(fake.calls.map((c) => `${c.method} ${c.path}`)).toEqual([
      "GET /api/sessions/draft?characteristicId=3",
      "POST /api/sessions",
      "PUT /api/sessions/8",
    ]);
  });

  test("a draft closed on another terminal: the write creates a new draft and keeps the cells", async () => {
    let closed = true;
    const { fake, content, saver } = setup({
      "GET /api/sessions/draft?characteristicId=3": () => jsonResponse(200, SESSION),
      "PUT /api/sessions/7": () =>
        closed ? jsonResponse(404, { error: "запись не найдена" }) : new Response(null, { status: 204 }),
      "POST /api/sessions": () => jsonResponse(201, { ...SESSION, id: 12 }),
      "PUT /api/sessions/12": () => new Response(null, { status: 204 }),
    });
    saver.open();
    await vi.advanceTimersByTimeAsync(0);
    content.cells = ["4"];
    saver.changed();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS + 10);
    closed = false;
    expect(fake.calls.map((c) => `${c.method} ${c.path}`).slice(1)).toEqual([
      "PUT /api/sessions/7",
      "POST /api/sessions",
      "PUT /api/sessions/12",
    ]);
    expect(puts(fake.calls).at(-1)).toEqual({ cells: ["4"], batchNo: "" });
    expect(saver.draftId()).toBe(12);
  });
});
