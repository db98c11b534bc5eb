import { describe, expect, it } from "vitest";
import { pastedBlock, pasteInto } from "./CellGrid";

describe("pasting a block", () => {
  it("splits lines and tabs, trims values and drops lines without a value", () => {
    expect(pastedBlock(" 1,5\t2 \r\n\t\r\n3\t\t4\n")).toEqual([
      ["1,5", "2"],
      ["3", "", "4"],
    ]);
  });

  it("writes from the focused cell, ignores values past the last column and grows by whole rows", () => {
    const block = pastedBlock("1\t2\t3\t4\t5\n6\t7\t8\t9\t10\n11\t12\t13\t14\t15");
    const r = pasteInto(["a", "b", "c", "d", "e", "f"], 3, 1, 0, block, true);
    expect(r.cells).toEqual(["a", "b", "c", "1", "2", "3", "6", "7", "8", "11", "12", "13"]);
    expect(r.lines).toBe(3);
    expect(r.written).toEqual([3, 4, 5, 6, 7, 8, 9, 10, 11]);
  });

  it("keeps a fixed grid's size: lines past the last row are left out", () => {
    const r = pasteInto(["", "", "", ""], 2, 1, 1, [["1", "2"], ["3"]], false);
    expect(r).toEqual({ cells: ["", "", "", "1"], written: [3], lines: 1 });
  });
});
