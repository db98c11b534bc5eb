import { describe, expect, it } from "vitest";
import { clampCount, remapCells, type Scheme } from "./scheme";

const s = (method: Scheme["method"], parts: number, operators: number, trials: number): Scheme => ({
  method,
  parts,
  operators,
  trials,
});

/** Cells named by their place: "p.o.t" (1-based). */
function named(sc: Scheme): string[] {
  const o = sc.method === "RANGE" ? 2 : sc.operators;
  const r = sc.method === "RANGE" ? 1 : sc.trials;
  const out: string[] = [];
  for (let p = 1; p <= sc.parts; p++)
    for (let op = 1; op <= o; op++) for (let t = 1; t <= r; t++) out.push(`${p}.${op}.${t}`);
  return out;
}

describe("scheme fields", () => {
  it.each([
    ["7", 7],
    [" 4 ", 4],
    ["7,9", 7],
    ["1", 2],
    ["0", 2],
    ["-3", 2],
    ["11", 10],
    ["1e6", 10],
    ["", 5],
    ["абв", 5],
    ["3x", 5],
    ["Infinity", 5],
  ])("parts %j → %i (old 5)", (text, want) => {
    expect(clampCount(text, 2, 10, 5)).toBe(want);
  });
});

describe("remapping cells across schemes", () => {
  it("2 → 3 operators keeps A's and B's values in place and adds empty C columns", () => {
    const { cells, lost } = remapCells(named(s("ANOVA", 2, 2, 2)), s("ANOVA", 2, 2, 2), s("ANOVA", 2, 3, 2));
    expect(lost).toBe(0);
    expect(cells).toEqual(["1.1.1", "1.1.2", "1.2.1", "1.2.2", "", "", "2.1.1", "2.1.2", "2.2.1", "2.2.2", "", ""]);
  });

  it("3 → 2 trials and fewer parts drop the cells outside and count only the filled ones", () => {
    const from = s("ARM", 3, 2, 3);
    const cells = named(from);
    cells[2] = " "; // part 1, A, trial 3: blank, not counted
    const r = remapCells(cells, from, s("ARM", 2, 2, 2));
    expect(r.cells).toEqual(["1.1.1", "1.1.2", "1.2.1", "1.2.2", "2.1.1", "2.1.2", "2.2.1", "2.2.2"]);
    expect(r.lost).toBe(4 + 6 - 1);
  });

  it("to and from the range method keeps trial 1 of operators A and B", () => {
    const to = remapCells(named(s("ANOVA", 2, 3, 2)), s("ANOVA", 2, 3, 2), s("RANGE", 2, 3, 2));
    expect(to.cells).toEqual(["1.1.1", "1.2.1", "2.1.1", "2.2.1"]);
    expect(to.lost).toBe(8);
    const back = remapCells(to.cells, s("RANGE", 2, 3, 2), s("ARM", 2, 2, 2));
    expect(back).toEqual({ cells: ["1.1.1", "", "1.2.1", "", "2.1.1", "", "2.2.1", ""], lost: 0 });
  });

  it("pads a short cells list", () => {
    expect(remapCells(["1"], s("ANOVA", 2, 2, 2), s("ANOVA", 2, 2, 2)).cells).toEqual([
      "1",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
    ]);
  });
});
