import { describe, expect, test } from "vitest";
import {
  applyPaste,
  badCells,
  deleteRow,
  insertRow,
  padToRows,
  parseCell,
  rowsWithData,
  splitPaste,
  TouchedCells,
} from "./cells";

describe("parseCell", () => {
  test.each([
    ["", "empty"],
    ["   ", "empty"],
    ["10", 10],
    [" 10,05 ", 10.05],
    ["-0,5", -0.5],
    [",5", 0.5],
    ["1e-3", 0.001],
    ["1.5", 1.5],
    ["1,5,3", "invalid"],
    ["1 000", "invalid"],
    ["abc", "invalid"],
    ["0x10", "invalid"],
    ["Infinity", "invalid"],
    ["1e999", "invalid"],
    ["12мм", "invalid"],
  ] as const)("%j → %j", (text, want) => {
    expect(parseCell(text)).toBe(want);
  });
});

describe("splitPaste", () => {
  test("CR LF and LF lines, tabs, trimmed values, blank lines dropped", () => {
    expect(splitPaste("1\t2 \r\n\r\n 3,5\t\t4\n\t \n", 5)).toEqual([
      ["1", "2"],
      ["3,5", "", "4"],
    ]);
  });

  test("keeps at most the given lines", () => {
    expect(splitPaste("1\n\n2\n3\n4", 1, 2)).toEqual([["1"], ["2"]]);
  });

  test("keeps at most the grid's columns of a line", () => {
    const line = Array.from({ length: 100_000 }, (_, i) => String(i)).join("\t");
    expect(splitPaste(line, 3)).toEqual([["0", "1", "2"]]);
  });
});

describe("applyPaste", () => {
  test("three lines of five values into three columns fill three rows and drop the rest", () => {
    const block = splitPaste("1\t2\t3\t4\t5\n6\t7\t8\t9\t10\n11\t12\t13\t14\t15", 3);
    const { cells, block: written } = applyPaste(new Array(30).fill(""), 3, 0, 0, block);
    expect(cells.slice(0, 9)).toEqual(["1", "2", "3", "6", "7", "8", "11", "12", "13"]);
    expect(cells).toHaveLength(30);
    expect(written).toEqual({ row: 0, col: 0, rows: 3, cols: 3 });
  });

  test("starts at the focused cell and grows by whole rows", () => {
    const { cells } = applyPaste(["a", "b", "c", "d"], 2, 1, 1, [["1", "2"], ["3"]]);
    expect(cells).toEqual(["a", "b", "c", "1", "", "3"]);
  });
});

test("rows with data and padding to whole rows", () => {
  expect(rowsWithData(["", " ", "1", "", "", "x"], 2)).toBe(2);
  expect(padToRows(["1", "2", "3"], 2)).toEqual(["1", "2", "3", ""]);
  expect(padToRows([], 3)).toEqual(["", "", ""]);
});

test("pasted blocks and left cells are marked", () => {
  const t = new TouchedCells(3);
  t.addBlock({ row: 2, col: 1, rows: 2, cols: 2 });
  expect([6, 7, 8, 9, 10, 11, 12, 13].map((i) => t.has(i))).toEqual([
    false,
    true,
    true,
    false,
    true,
    true,
    false,
    false,
  ]);
  expect(t.add(7)).toBe(false);
  expect(t.add(0)).toBe(true);
  expect(t.has(0)).toBe(true);
  t.clear();
  expect(t.has(0) || t.has(7)).toBe(false);
});

describe("rows inserted and deleted anywhere", () => {
  const cells = ["a", "b", "c", "d", "e", "f"]; // three rows of two
  test("insert before a row, at the end, delete the middle and the only row", () => {
    expect(insertRow(cells, 2, 1)).toEqual(["a", "b", "", "", "c", "d", "e", "f"]);
    expect(insertRow(cells, 2, 3)).toEqual([...cells, "", ""]);
    expect(deleteRow(cells, 2, 1)).toEqual(["a", "b", "e", "f"]);
    expect(deleteRow(["x"], 1, 0)).toEqual([""]);
  });

  test("the marks follow their cells", () => {
    const t = new TouchedCells(2);
    t.add(0); // row 0
    t.add(5); // row 2
    t.addBlock({ row: 1, col: 0, rows: 2, cols: 2 }); // rows 1–2
    t.shiftRows(1, 1);
    expect([0, 1, 2, 3, 4, 5, 6, 7].filter((i) => t.has(i))).toEqual([0, 4, 5, 6, 7]);
    t.shiftRows(2, -1); // the old row 1 goes
    expect([0, 1, 2, 3, 4, 5].filter((i) => t.has(i))).toEqual([0, 4, 5]);
  });
});

test("badCells names marked texts that are not numbers by row, and counts the rest", () => {
  const cells = ["10,01", "abc", "", "1 0", "10,0110,006", "x"];
  const marked = { has: (i: number) => i !== 5 };
  expect(badCells(cells, 1, marked, 2)).toEqual({
    first: [
      { row: 2, text: "abc" },
      { row: 4, text: "1 0" },
    ],
    total: 3,
  });
});
