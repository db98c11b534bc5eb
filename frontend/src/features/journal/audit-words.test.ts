import { describe, expect, it } from "vitest";
import { changeLines, changesShow, valueText, verificationText } from "./audit-words";

describe("audit trail in words", () => {
  it.each([
    [null, "—"],
    ["", "—"],
    [10.05, "10,05"],
    [-0.5, "-0,5"],
    [true, "да"],
    [false, "нет"],
    [["А", "Б"], "А, Б"],
    [[], "—"],
    ["XMR", "XMR"],
    [{ a: 1 }, '{"a":1}'],
  ])("shows %j as %s", (value, text) => {
    expect(valueText(value)).toBe(text);
  });

  it("writes one line per changed field, labelled when the field is known", () => {
    expect(
      changeLines({
        name: ["Вал", "Вал-2"],
        "thresholds.cpk": [1.33, 1.67],
        constructor: [1, 2] as [number, number],
        odd: 5 as never,
      }),
    ).toEqual(["наименование: Вал → Вал-2", "thresholds.cpk: 1,33 → 1,67", "constructor: 1 → 2", "odd: — → —"]);
    expect(changeLines(undefined)).toEqual([]);
  });

  it("shows a stored moment as a local date and time, and knows a reason the changes already show", () => {
    expect(valueText("2026-12-16T13:26:05Z")).toMatch(/^\d{2}\.12\.2026 \d{2}:\d{2}$/);
    expect(valueText("2026-12-16")).toBe("2026-12-16");
    const changes = { voidReason: [null, "перепутаны партии"] as [unknown, unknown] };
    expect(changesShow(changes, "перепутаны партии")).toBe(true);
    expect(changesShow(changes, "другая")).toBe(false);
    expect(changesShow(undefined, "перепутаны партии")).toBe(false);
  });

  it.each([
    [{ checked: 0, firstBroken: null, gaps: [] }, "Журнал действий пуст — проверять нечего."],
    [{ checked: 21, firstBroken: null, gaps: [] }, "Журнал действий цел: проверено 21 запись, цепочка не нарушена."],
    [
      { checked: 3, firstBroken: null, gaps: [[4, 6]] },
      "Журнал действий нарушен (проверено 3 записи). Недостаёт записей: № 4–6.",
    ],
    [
      { checked: 2, firstBroken: 2, gaps: [] },
      "Журнал действий нарушен (проверено 2 записи). Первая нарушенная запись: № 2.",
    ],
  ] as const)("verification %j reads %s", (v, text) => {
    expect(verificationText({ ...v, gaps: v.gaps.map((g) => [...g] as [number, number]) })).toBe(text);
  });
});
