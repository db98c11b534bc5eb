// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import type { Selection } from "../../lib/selection";
import { RECENTS_KEY, pushRecent, readRecents, type RecentEntry } from "./recents";

function selection(id: number, name = `Х${id}`): Selection {
  const characteristic = {
    id,
    operationId: 1,
    name,
    unit: "мм",
    nominal: 10,
    lsl: 9.95,
    usl: 10.05,
    dataKind: "variable",
    subgroupSize: 1,
    instrumentId: null,
    chartType: "",
    active: true,
    distribution: "normal",
    suggestedChart: "XMR",
  };
  const operation = {
    id: 1,
    productId: 1,
    name: "Токарная",
    workshop: "Цех 1",
    active: true,
    characteristics: [characteristic],
  };
  const product = { id: 1, name: "Вал", drawingNo: "В-1", active: true, operations: [operation] };
  return { product, operation, characteristic };
}

const ids = () => readRecents(localStorage).map((e) => e.id);

describe("recents", () => {
  beforeEach(() => localStorage.clear());

  it("keeps the newest three, newest first, one entry per characteristic", () => {
    for (const id of [1, 2, 3, 2, 4]) {
      pushRecent(selection(id), localStorage);
    }
    expect(ids()).toEqual([4, 2, 3]);
    expect(readRecents(localStorage)[0]).toEqual<RecentEntry>({
      id: 4,
      path: "Вал · Токарная",
      name: "Х4",
      unit: "мм",
      nominal: 10,
      lsl: 9.95,
      usl: 10.05,
      chart: "XMR",
    });
  });

  it.each([
    ["not JSON", "{oops"],
    ["not an array", '{"id":1}'],
    ["null", "null"],
  ])("counts a stored value that is %s as empty, and pushing replaces it", (_, stored) => {
    localStorage.setItem(RECENTS_KEY, stored);
    expect(readRecents(localStorage)).toEqual([]);
    pushRecent(selection(5), localStorage);
    expect(ids()).toEqual([5]);
  });

  it("drops entries without a usable id and fills missing members", () => {
    localStorage.setItem(
      RECENTS_KEY,
      JSON.stringify([null, { id: "7" }, { id: -1 }, { id: 8, name: 5, nominal: "1", lsl: 2 }, "x"]),
    );
    expect(readRecents(localStorage)).toEqual([
      { id: 8, path: "", name: "", unit: "", nominal: null, lsl: 2, usl: null, chart: "" },
    ]);
  });

  it("works without storage", () => {
    expect(readRecents(null)).toEqual([]);
    expect(() => pushRecent(selection(1), null)).not.toThrow();
  });
});
