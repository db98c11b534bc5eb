import { expect, test } from "vitest";
import { outLine, outWarning, pointExplain } from "./explain";

test.each([
  [2, { kind: "out", points: [3, 8] }],
  [4, { kind: "term", term: "special-cause" }],
  [0, { kind: "status" }],
] as const)("a click on point %i explains %j", (i, want) => {
  expect(pointExplain(i, [2, 7], [{ indices: [2, 4] }])).toEqual(want);
});

test("one point or several", () => {
  expect(outLine([5])).toBe("Вне контрольных границ: точка № 5");
  expect(outLine([5, 9])).toBe("Вне контрольных границ: точки № 5, 9");
  expect(outWarning(1)).toBe("⚠ На карте есть точка вне контрольных границ — вероятная особая причина.");
});
