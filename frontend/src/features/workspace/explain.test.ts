import { expect, test } from "vitest";
import { outLine, outWarning, pointExplain, ruleSpan, ruleTodo, runLine } from "./explain";

const N2 = { rule: "N2", desc: "9 подряд по одну сторону от CL", indices: [10, 11, 12, 13, 14, 15, 16, 17, 18] };

test.each([
  [2, { kind: "out", points: [3, 8] }],
  // Marked from the ninth point of the run on: the run is named from its first.
  [
    12,
    { kind: "rule", rule: "N2", desc: N2.desc, points: [3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19] },
  ],
  [0, { kind: "status" }],
] as const)("a click on point %i explains %j", (i, want) => {
  expect(pointExplain(i, [2, 7], [N2])).toEqual(want);
});

test("the run is named by its points, and what to check by the kind of rule", () => {
  expect(runLine([11, 12, 13, 14])).toBe("Точки серии: № 11–14");
  expect(runLine([3, 5, 6])).toBe("Точки серии: № 3, 5, 6");
  expect([ruleSpan("9 подряд по одну сторону от CL"), ruleSpan("2 из 3 подряд в зоне A"), ruleSpan("иное")]).toEqual([
    9, 3, 1,
  ]);
  expect(ruleTodo("N3")).toMatch(/^Тренд/);
  expect(ruleTodo("G2")).toMatch(/^Серия по одну сторону/);
});

test("one point or several", () => {
  expect(outLine([5])).toBe("Вне контрольных границ: точка № 5");
  expect(outLine([5, 9])).toBe("Вне контрольных границ: точки № 5, 9");
  expect(outWarning(1)).toBe("⚠ На карте есть точка вне контрольных границ — вероятная особая причина.");
});
