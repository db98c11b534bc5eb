// What the workspace derives from the characteristic and the cells: the
// grid's columns, the tolerances, and the computation request with the
// notes that explain what was left out.
import type { TreeCharacteristic } from "../../api/tree";
import { parseCell } from "./cells";
import { infoNote, warningNote, type Note } from "./notes";
import { T } from "./texts";

export type ChartKind = "individuals" | "subgroups" | "attribute";

export function chartKind(code: string): ChartKind {
  if (code === "XR" || code === "XS" || code === "MER") {
    return "subgroups";
  }
  if (code === "P" || code === "NP" || code === "C" || code === "U") {
    return "attribute";
  }
  return "individuals";
}

export function gridColumns(code: string, subgroupSize: number): number {
  if (chartKind(code) === "subgroups") {
    return Math.max(1, subgroupSize);
  }
  return code === "P" || code === "U" ? 2 : 1;
}

export function columnHeaders(code: string, cols: number): string[] {
  switch (code) {
    case "P":
      return ["объём nᵢ", "несоотв. Dᵢ"];
    case "U":
      return ["единиц nᵢ", "несоотв. cᵢ"];
    case "NP":
      return ["несоотв. Dᵢ"];
    case "C":
      return ["несоотв. cᵢ"];
  }
  return cols === 1 ? ["значение"] : Array.from({ length: cols }, (_, i) => `x${i + 1}`);
}

/** The characteristic's limits as the computation takes them: a side without a limit is null. */
export interface Tolerances {
  nominal: number | null;
  usl: number | null;
  lsl: number | null;
}

/** The passport's limits; the nominal defaults to the middle when both limits are set. */
export function tolerancesOf(c: Pick<TreeCharacteristic, "nominal" | "lsl" | "usl">): Tolerances {
  const middle = c.lsl !== null && c.usl !== null ? (c.lsl + c.usl) / 2 : null;
  return { nominal: c.nominal ?? middle, usl: c.usl, lsl: c.lsl };
}

/** Whether a value lies beyond a limit that is set. */
export function outOfTolerance(value: number, tol: Tolerances): boolean {
  return (tol.usl !== null && value > tol.usl) || (tol.lsl !== null && value < tol.lsl);
}

export type VariableData = { chartType: "XMR"; values: number[] } | { chartType: string; subgroups: number[][] };

export interface VariablePlan {
  notes: Note[];
  /** The data to compute; null when there is not enough of it. */
  data: VariableData | null;
  /** Every valid value in entry order (subgroup charts too). */
  values: number[];
}

/** Reads the cells of a variable chart (with or without a tolerance: the chart needs none). */
export function planVariable(code: string, cells: readonly string[], cols: number): VariablePlan {
  const notes: Note[] = [];
  const values: number[] = [];
  for (const text of cells) {
    const v = parseCell(text);
    if (typeof v === "number") {
      values.push(v);
    }
  }
  if (chartKind(code) !== "subgroups") {
    if (values.length < 5) {
      notes.push(infoNote(T.needFive(values.length)));
    }
    return { notes, data: values.length >= 2 ? { chartType: "XMR", values } : null, values };
  }
  const subgroups: number[][] = [];
  const partial: number[] = [];
  for (let r = 0; r * cols < cells.length; r++) {
    const row = cells.slice(r * cols, r * cols + cols).map(parseCell);
    if (row.every((v) => v === "empty")) {
      continue;
    }
    if (row.length === cols && row.every((v) => typeof v === "number")) {
      subgroups.push(row as number[]);
    } else {
      partial.push(r + 1);
    }
  }
  if (partial.length > 0) {
    notes.push(warningNote(T.partialSubgroups(partial)));
  }
  if (subgroups.length < 2) {
    notes.push(infoNote(T.needSubgroups(cols, subgroups.length)));
    return { notes, data: null, values };
  }
  return { notes, data: { chartType: code, subgroups }, values };
}

export type AttributeData = { chartType: string; counts: number[]; sampleSizes?: number[]; sampleSize?: number };

export interface AttributePlan {
  notes: Note[];
  data: AttributeData | null;
}

/** Reads the cells of an attribute chart. */
export function planAttribute(
  code: string,
  cells: readonly string[],
  cols: number,
  subgroupSize: number,
): AttributePlan {
  if (code === "NP" && subgroupSize < 2) {
    return { notes: [warningNote(T.npNeedsSize)], data: null };
  }
  const notes: Note[] = [];
  const partial: number[] = [];
  const notWhole: number[] = [];
  const rows: number[][] = [];
  for (let r = 0; r * cols < cells.length; r++) {
    const row = cells.slice(r * cols, r * cols + cols).map(parseCell);
    if (row.every((v) => v === "empty")) {
      continue;
    }
    if (row.length < cols || row.some((v) => v === "empty")) {
      partial.push(r + 1);
    } else if (row.every((v) => typeof v === "number" && Number.isInteger(v) && v >= 0)) {
      rows.push(row as number[]);
    } else {
      notWhole.push(r + 1);
    }
  }
  if (partial.length > 0) {
    notes.push(warningNote(T.partialRows(partial)));
  }
  if (notWhole.length > 0) {
    notes.push(warningNote(T.notCounts(notWhole)));
  }
  if (rows.length < 2) {
    notes.push(infoNote(T.needRows(rows.length)));
    return { notes, data: null };
  }
  if (code === "P" || code === "U") {
    return {
      notes,
      data: { chartType: code, sampleSizes: rows.map((r) => r[0] ?? 0), counts: rows.map((r) => r[1] ?? 0) },
    };
  }
  const counts = rows.map((r) => r[0] ?? 0);
  return {
    notes,
    data: code === "NP" ? { chartType: code, counts, sampleSize: subgroupSize } : { chartType: code, counts },
  };
}
