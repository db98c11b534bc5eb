// The scheme of a gauge R&R study and the layout of its cells: a row per
// part holding the operators' trials operator by operator (for the range
// method one measurement of operators A and B).

import type { GrrMethod } from "../../api/msa";

export type Method = GrrMethod;

export const METHODS: readonly Method[] = ["ANOVA", "ARM", "RANGE"];

export interface Scheme {
  method: Method;
  parts: number;
  operators: number;
  trials: number;
}

export const DEFAULT_SCHEME: Scheme = { method: "ANOVA", parts: 10, operators: 2, trials: 2 };

export const LIMITS = {
  parts: [2, 10],
  operators: [2, 3],
  trials: [2, 3],
} as const;

export function isMethod(v: unknown): v is Method {
  return typeof v === "string" && (METHODS as readonly string[]).includes(v);
}

/** Operators in the grid: always 2 for the range method. */
export function operatorsOf(s: Scheme): number {
  return s.method === "RANGE" ? 2 : s.operators;
}

/** Trials per operator in the grid: 1 for the range method. */
export function trialsOf(s: Scheme): number {
  return s.method === "RANGE" ? 1 : s.trials;
}

export function rowWidth(s: Scheme): number {
  return operatorsOf(s) * trialsOf(s);
}

export function cellCount(s: Scheme): number {
  return s.parts * rowWidth(s);
}

export function cellIndex(s: Scheme, part: number, operator: number, trial: number): number {
  return part * rowWidth(s) + operator * trialsOf(s) + trial;
}

/**
 * A count typed into a scheme field, applied when the field is left: its
 * whole number clamped to [min, max]; an unreadable text keeps the old value.
 */
export function clampCount(text: string, min: number, max: number, old: number): number {
  const v = Number(text.trim().replace(",", "."));
  if (text.trim() === "" || !Number.isFinite(v)) {
    return old;
  }
  return Math.min(max, Math.max(min, Math.trunc(v)));
}

export interface Remapped {
  cells: string[];
  /** Filled cells that have no place in the new scheme. */
  lost: number;
}

/**
 * Moves the cells into the layout of the new scheme: every value keeps its
 * part, operator and trial when all three exist there; new places are empty.
 * A cells list shorter than its scheme counts as padded with empty texts.
 */
export function remapCells(cells: readonly string[], from: Scheme, to: Scheme): Remapped {
  const out = new Array<string>(cellCount(to)).fill("");
  let lost = 0;
  const o1 = operatorsOf(from);
  const r1 = trialsOf(from);
  for (let p = 0; p < from.parts; p++) {
    for (let o = 0; o < o1; o++) {
      for (let t = 0; t < r1; t++) {
        const v = cells[cellIndex(from, p, o, t)] ?? "";
        if (p < to.parts && o < operatorsOf(to) && t < trialsOf(to)) {
          out[cellIndex(to, p, o, t)] = v;
        } else if (v.trim() !== "") {
          lost++;
        }
      }
    }
  }
  return { cells: out, lost };
}
