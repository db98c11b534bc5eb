// The baseline dialog's pure part: the chart's data as the workspace holds
// it, the chosen stretch of points and the excluded points checked and
// turned into the request, and the date shown for a baseline.
import type { NewBaseline } from "../../../api/baselines";
import { MIN_REASON, T } from "./texts";

/** The chart's data in the members of /api/compute, with the number of chart points. */
export interface ChartData {
  chartType: string;
  values?: number[];
  subgroups?: number[][];
  counts?: number[];
  sampleSizes?: number[];
  sampleSize?: number;
  points: number;
}

/** An excluded point as typed: the point number (from 1) and the reason. */
export interface ExcludedRow {
  point: string;
  reason: string;
}

export interface BaselinePlan {
  /** null while something must be corrected. */
  request: NewBaseline | null;
  /** Points the limits are calculated from. */
  used: number;
  problems: string[];
}

/** The data of a variable chart (values or subgroups) or an attribute chart. */
export function chartData(
  variable: { result: { chartType: string }; values: number[]; subgroups: number[][] | null } | null,
  attribute: { data: { chartType: string; counts: number[]; sampleSizes?: number[]; sampleSize?: number } } | null,
): ChartData | null {
  if (variable !== null) {
    const chartType = variable.result.chartType;
    if (variable.subgroups !== null && chartType !== "XMR") {
      return { chartType, subgroups: variable.subgroups, points: variable.subgroups.length };
    }
    return { chartType, values: variable.values, points: variable.values.length };
  }
  if (attribute !== null) {
    const d = attribute.data;
    const out: ChartData = { chartType: d.chartType, counts: d.counts, points: d.counts.length };
    if (d.sampleSizes !== undefined) {
      out.sampleSizes = d.sampleSizes;
    }
    if (d.sampleSize !== undefined) {
      out.sampleSize = d.sampleSize;
    }
    return out;
  }
  return null;
}

/** Points first … last (from 1, inclusive) of the data. */
function slice(d: ChartData, first: number, last: number): Omit<NewBaseline, "excluded" | "reason"> {
  const cut = <T>(list: T[] | undefined) => list?.slice(first - 1, last);
  const out: Omit<NewBaseline, "excluded" | "reason"> = { chartType: d.chartType };
  if (d.values !== undefined) {
    out.values = cut(d.values);
  }
  if (d.subgroups !== undefined) {
    out.subgroups = cut(d.subgroups);
  }
  if (d.counts !== undefined) {
    out.counts = cut(d.counts);
  }
  if (d.sampleSizes !== undefined) {
    out.sampleSizes = cut(d.sampleSizes);
  }
  if (d.sampleSize !== undefined) {
    out.sampleSize = d.sampleSize;
  }
  return out;
}

/**
 * The request for points `from` … `to` (typed, from 1) without the excluded
 * ones; excluded numbers are those of the whole chart and go to the program
 * as positions within the stretch.
 */
export function planBaseline(
  d: ChartData,
  from: string,
  to: string,
  rows: readonly ExcludedRow[],
  reason: string,
): BaselinePlan {
  const problems: string[] = [];
  const first = Number(from.trim());
  const last = Number(to.trim());
  if (!Number.isInteger(first) || !Number.isInteger(last) || first < 1 || last > d.points || first > last) {
    return { request: null, used: 0, problems: [T.badRange(d.points)] };
  }
  const seen = new Set<number>();
  const excluded: NewBaseline["excluded"] = [];
  for (const row of rows) {
    const text = row.point.trim();
    const point = Number(text);
    if (text === "" || !Number.isInteger(point) || point < first || point > last) {
      problems.push(T.badExcluded(row.point));
      continue;
    }
    if (seen.has(point)) {
      problems.push(T.repeatedExcluded(point));
      continue;
    }
    seen.add(point);
    if (row.reason.trim() === "") {
      problems.push(T.noReason(point));
    }
    excluded.push({ index: point - first, reason: row.reason.trim() });
  }
  const used = last - first + 1 - seen.size;
  const ready = problems.length === 0 && [...reason.trim()].length >= MIN_REASON;
  return {
    request: ready ? { ...slice(d, first, last), excluded, reason: reason.trim() } : null,
    used,
    problems,
  };
}
