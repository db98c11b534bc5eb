import { expect, test } from "vitest";
import { eventIndex, sortEvents } from "./EventsPanel";

test.each([
  ["5000", 999],
  ["12", 12],
  ["12,7", 12],
  [" 3 ", 3],
  ["-3", 0],
  ["abc", 0],
  ["", 0],
])("после точки № %j → %i", (text, want) => {
  expect(eventIndex(text)).toBe(want);
});

test("events by point, then by id", () => {
  const e = (id: number, pointIndex: number) => ({
    id,
    sessionId: 1,
    pointIndex,
    eventType: "",
    comment: "",
    createdBy: "",
    createdAt: "",
  });
  expect(sortEvents([e(3, 5), e(1, 5), e(2, 0)]).map((x) => x.id)).toEqual([2, 1, 3]);
});
