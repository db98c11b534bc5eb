import { expect, test } from "vitest";
import { readLog } from "./paste-log";

const split = (text: string) => text.split("\n").map((l) => l.split("\t"));

test("a gauge log: the header, the time and the running number are left out, the values taken", () => {
  const r = readLog(split("№\tВремя\tЗначение\n1\t10:15:02\t10,01\n2\t10:15:40\t9,98\n3\t10:16:11\t10,03"), 1);
  expect(r.header).toBe(true);
  expect(r.taken.map((c) => c.name)).toEqual(["Значение"]);
  expect(r.skipped.map((c) => c.name)).toEqual(["№", "Время"]);
  expect(r.block).toEqual([["10,01"], ["9,98"], ["10,03"]]);
  expect(r.choose).toBeNull();
});

test("plain values pass as they are, a stray text among them included (it is named in the grid)", () => {
  const r = readLog(split("10,01\t9,99\n10,0x\t10,02\n9,98\t10,00\n10,01\t10,03\n10,00\t9,97"), 2);
  expect(r.block).toEqual(split("10,01\t9,99\n10,0x\t10,02\n9,98\t10,00\n10,01\t10,03\n10,00\t9,97"));
  expect(r.skipped).toEqual([]);
});

test("two value columns for a one-column grid: the user chooses", () => {
  const r = readLog(split("Время\tДо\tПосле\n10:00\t10,01\t10,02\n10:05\t9,98\t9,99"), 1);
  expect(r.choose?.map((c) => c.name)).toEqual(["До", "После"]);
  expect(r.block).toEqual([]);
});
