// Pure pieces of the catalogue editor and tables: reading typed numbers,
// tolerance limits from a nominal and deviations, the chart column and the
// instrument's display name.
import type { Characteristic } from "../../api/catalog";
import { readNumber } from "../../lib/read-number";

/** The subgroup size: the whole part of the typed number, at least 1; 1 when unreadable. */
export function readSubgroup(text: string): number {
  const n = readNumber(text);
  return n === null ? 1 : Math.max(1, Math.trunc(n));
}

/** A number for an input field: "" for none, a decimal comma otherwise. */
export function numberText(v: number | null): string {
  return v === null ? "" : String(v).replace(".", ",");
}

function round6(v: number): number {
  return Number(v.toFixed(6));
}

export type ToleranceMode = "manual" | "symmetric" | "deviations";

export interface Limits {
  lsl: number | null;
  usl: number | null;
}

/** Symmetric ±Δ: nominal ∓ |Δ|, rounded to 6 decimals; none without both numbers. */
export function symmetricLimits(nominal: number | null, delta: number | null): Limits {
  if (nominal === null || delta === null) {
    return { lsl: null, usl: null };
  }
  const d = Math.abs(delta);
  return { lsl: round6(nominal - d), usl: round6(nominal + d) };
}

/** Signed deviations: nominal + lower and nominal + upper, each only when given. */
export function deviationLimits(nominal: number | null, upper: number | null, lower: number | null): Limits {
  if (nominal === null) {
    return { lsl: null, usl: null };
  }
  return {
    lsl: lower === null ? null : round6(nominal + lower),
    usl: upper === null ? null : round6(nominal + upper),
  };
}

/** The chart column: "авто · <chart>" for the automatic choice, "<code> [Р]" for an explicit one. */
export function chartCell(c: Pick<Characteristic, "chartType" | "dataKind" | "subgroupSize">): string {
  if (c.chartType !== "") {
    return `${c.chartType} [Р]`;
  }
  let chart;
  if (c.dataKind === "attribute") {
    chart = "p";
  } else if (c.subgroupSize <= 1) {
    chart = "X-MR";
  } else if (c.subgroupSize <= 9) {
    chart = "X̄-R";
  } else {
    chart = "X̄-S";
  }
  return `авто · ${chart}`;
}

export { instrumentName } from "../../api/instruments";
