// The option of the chart pair: the upper chart of the plotted values and the
// lower chart of their ranges, on one category axis with a linked pointer.
import type { ChartResult, RuleHit } from "../../api/compute";
import { computedDecimals } from "../../lib/format/decimals";
import { formatNumber, formatShort } from "../../lib/numbers";
import type { ChartOption } from "./echarts";
import { COLOR, CROSS, LARGE, markers, paddedRange, pointsWith, type Marker } from "./look";

/**
 * The members of a variable chart result the pair draws. Also drawn from
 * saved snapshots: the chart type is any text there, and rule hits may be
 * missing.
 */
export type PairData = Pick<
  ChartResult,
  | "xValues"
  | "xBar"
  | "uclX"
  | "lclX"
  | "rValues"
  | "rBar"
  | "uclR"
  | "lclR"
  | "rLabel"
  | "outOfLimitsX"
  | "outOfLimitsR"
> & {
  chartType: string;
  ruleHitsX: RuleHit[] | null;
  ruleHitsR: RuleHit[] | null;
};

/** The tolerance limits a chart draws; a side without a limit is null. */
export interface ToleranceLines {
  usl: number | null;
  lsl: number | null;
}

/** The finite limits of a tolerance, each with its line label (with the characteristic's decimals). */
export function limitLines(t: ToleranceLines | null, decimals: number): { value: number; name: string }[] {
  if (t === null) {
    return [];
  }
  const out: { value: number; name: string }[] = [];
  if (typeof t.usl === "number" && Number.isFinite(t.usl)) {
    out.push({ value: t.usl, name: `USL ${formatNumber(t.usl, decimals)}` });
  }
  if (typeof t.lsl === "number" && Number.isFinite(t.lsl)) {
    out.push({ value: t.lsl, name: `LSL ${formatNumber(t.lsl, decimals)}` });
  }
  return out;
}

export interface PairView {
  unit: string;
  /** Drawn as red lines when given: each finite limit (a one-sided tolerance has one). */
  tolerances: ToleranceLines | null;
  labels: boolean;
  events: readonly { pointIndex: number; eventType: string }[];
  /** The characteristic's decimals: tolerances and values; computed lines get one more. */
  decimals: number;
}

/** The upper chart's title: individual values, or the means or medians of subgroups. */
export function upperTitle(chartType: string): string {
  switch (chartType) {
    case "XR":
    case "XS":
      return "Карта средних (X̄)";
    case "MER":
      return "Карта медиан (Me)";
  }
  return "Карта индивидуальных значений (X)";
}

/** What a point of the pair stands for: an item, or a subgroup of items. */
export function pointAxisName(chartType: string): string {
  return chartType === "XR" || chartType === "XS" || chartType === "MER" ? "№ подгруппы" : "№ изделия";
}

/** Series ids of the upper chart's points; clicks on them name the point (value [point number, value]). */
export const UPPER_POINTS = ["x-plain", "x-rule", "x-out"] as const;

interface Line {
  value: number;
  name: string;
  color: string;
  width: number;
  dashed: boolean;
  bold?: boolean;
  /** Labelled at the left end: tolerance lines, so that a control limit close by keeps its label readable. */
  atStart?: boolean;
}

function markLines(lines: Line[]) {
  return {
    silent: true,
    symbol: "none",
    precision: 10,
    animation: false,
    data: lines.map((l) => ({
      yAxis: l.value,
      lineStyle: { color: l.color, width: l.width, type: l.dashed ? "dashed" : "solid" },
      label: {
        formatter: l.name,
        position: l.atStart ? "insideStartTop" : "insideEndTop",
        color: l.color,
        fontWeight: l.bold ? "bold" : "normal",
        fontSize: 12,
      },
    })),
  };
}

interface Sizes {
  out: number;
  rule: number;
  plain: number;
}

const SIZES: Record<"upper" | "lower", Sizes> = {
  upper: { out: 12, rule: 11, plain: 7 },
  lower: { out: 11, rule: 10, plain: 6 },
};

function pointSeries(
  prefix: string,
  axis: number,
  values: (number | null)[],
  marks: Marker[],
  offset: number,
  size: Sizes,
  labels: boolean,
  decimals: number,
) {
  const label = {
    show: labels,
    position: "top",
    fontSize: 11,
    color: COLOR.muted,
    formatter: (p: { value: [number, number] }) => formatNumber(p.value[1], decimals),
  };
  const large = values.length > LARGE;
  // The markers repeat the line's values: the tooltip lists the line only.
  const common = {
    type: "scatter",
    xAxisIndex: axis,
    yAxisIndex: axis,
    label,
    animation: false,
    z: 4,
    tooltip: { show: false },
  };
  const series: object[] = [
    {
      ...common,
      id: `${prefix}-out`,
      data: pointsWith(values, marks, "out", offset),
      symbol: CROSS,
      symbolSize: size.out,
      itemStyle: { color: COLOR.out },
      z: 6,
    },
    {
      ...common,
      id: `${prefix}-rule`,
      data: pointsWith(values, marks, "rule", offset),
      symbol: "triangle",
      symbolRotate: 180,
      symbolSize: size.rule,
      itemStyle: { color: "#FFFFFF", borderColor: COLOR.rule, borderWidth: 2 },
      z: 5,
    },
  ];
  if (!large) {
    series.push({
      ...common,
      id: `${prefix}-plain`,
      data: pointsWith(values, marks, "plain", offset),
      symbol: "circle",
      symbolSize: size.plain,
      itemStyle: { color: COLOR.point },
    });
  }
  return series;
}

/**
 * The points of a line as [point number, value]. Large charts get them as one
 * flat typed array: ECharts takes it as it is, where it would copy an array of
 * pairs twice on every redraw.
 */
function linePoints(
  values: readonly (number | null)[],
  first: number,
  large: boolean,
): Float64Array | [number, number | null][] {
  if (!large) {
    return values.map((v, i) => [i + first, v]);
  }
  const flat = new Float64Array(values.length * 2);
  values.forEach((v, i) => {
    flat[2 * i] = i + first;
    flat[2 * i + 1] = v ?? Number.NaN;
  });
  return flat;
}

export function pairOption(d: PairData, view: PairView): ChartOption {
  const n = d.xValues.length;
  const large = n > LARGE;
  const tol = limitLines(view.tolerances, view.decimals);
  // For X-MR the moving range k lies between points k and k+1: drawn from the second point.
  const offset = d.chartType === "XMR" ? 1 : 0;
  // Individual values and ranges of values have the data's decimals; means, medians and the lines one more.
  const dataDp = view.decimals;
  const lineDp = computedDecimals(dataDp);
  const upperDp = d.chartType === "XMR" ? dataDp : lineDp;
  const fLine = (v: number | null) => formatNumber(v, lineDp);

  const upperLines: Line[] = [
    { value: d.xBar, name: `CL ${fLine(d.xBar)}`, color: COLOR.cl, width: 2.5, dashed: false },
    { value: d.uclX, name: `UCL ${fLine(d.uclX)}`, color: COLOR.limit, width: 1.5, dashed: true },
    { value: d.lclX, name: `LCL ${fLine(d.lclX)}`, color: COLOR.limit, width: 1.5, dashed: true },
  ];
  for (const limit of tol) {
    upperLines.push({ ...limit, color: COLOR.tolerance, width: 2.5, dashed: false, bold: true, atStart: true });
  }
  const lowerLines: Line[] = [
    { value: d.rBar, name: `${d.rLabel}̄ ${fLine(d.rBar)}`, color: COLOR.cl, width: 2.5, dashed: false },
    { value: d.uclR, name: `UCL ${fLine(d.uclR)}`, color: COLOR.limit, width: 1.5, dashed: true },
  ];
  if (d.lclR !== null) {
    lowerLines.push({ value: d.lclR, name: `LCL ${fLine(d.lclR)}`, color: COLOR.limit, width: 1.5, dashed: true });
  }

  const upperRange = paddedRange([...d.xValues, d.xBar, d.uclX, d.lclX, ...tol.map((l) => l.value)], 0.08) ?? [0, 1];
  let rMax = Math.max(d.uclR, d.rBar);
  for (const v of d.rValues) if (v > rMax) rMax = v;
  const lowerMax = Number.isFinite(rMax) && rMax > 0 ? rMax * 1.1 : 1;

  const eventMarks = view.events
    .filter((e) => e.pointIndex >= 1 && e.pointIndex <= n)
    .map((e) => ({
      xAxis: e.pointIndex,
      lineStyle: { color: COLOR.muted, type: "dotted", width: 1.5 },
      label: { formatter: e.eventType, position: "insideEndTop", color: COLOR.muted, fontSize: 11 },
    }));

  const axisLabel = { color: COLOR.muted, fontSize: 12 };
  // A value axis of point numbers: its labels cost the same for ten points or a hundred thousand.
  const xAxis = (i: number) => ({
    type: "value",
    gridIndex: i,
    min: 0.5,
    max: n + 0.5,
    minInterval: 1,
    splitLine: { show: false },
    name: i === 1 ? pointAxisName(d.chartType) : "",
    nameLocation: "middle",
    nameGap: 24,
    nameTextStyle: axisLabel,
    axisLabel: {
      ...axisLabel,
      show: i === 1,
      showMinLabel: false,
      showMaxLabel: false,
      formatter: (v: number) => (Number.isInteger(v) ? String(v) : ""),
    },
    // The tooltip's heading: the point number.
    axisPointer: { label: { formatter: (p: { value: unknown }) => String(Math.round(Number(p.value))) } },
  });

  return {
    animation: false,
    title: [
      { text: `${upperTitle(d.chartType)}, ${view.unit}`, left: 8, top: 4, textStyle: { fontSize: 14 } },
      {
        text: `Карта размахов (${d.rLabel}) · ≈99,7% в пределах ±3σ`,
        left: 8,
        top: "58%",
        textStyle: { fontSize: 14 },
      },
    ],
    grid: [
      { left: 64, right: 24, top: 36, height: "44%" },
      { left: 64, right: 24, top: "65%", bottom: 40 },
    ],
    axisPointer: { link: [{ xAxisIndex: "all" }] },
    tooltip: {
      trigger: "axis",
      valueFormatter: (v: unknown) => (typeof v === "number" ? formatNumber(v, lineDp) : "—"),
    },
    xAxis: [xAxis(0), xAxis(1)],
    yAxis: [
      {
        type: "value",
        gridIndex: 0,
        min: upperRange[0],
        max: upperRange[1],
        scale: true,
        axisLabel: { ...axisLabel, showMinLabel: false, showMaxLabel: false, formatter: (v: number) => formatShort(v) },
        splitLine: { lineStyle: { color: "#EEF0F3" } },
      },
      {
        type: "value",
        gridIndex: 1,
        min: 0,
        max: lowerMax,
        axisLabel: { ...axisLabel, showMaxLabel: false, formatter: (v: number) => formatShort(v) },
        splitLine: { lineStyle: { color: "#EEF0F3" } },
      },
    ],
    series: [
      {
        id: "x",
        name: "X",
        type: "line",
        xAxisIndex: 0,
        yAxisIndex: 0,
        data: linePoints(d.xValues, 1, large),
        showSymbol: false,
        lineStyle: { color: COLOR.point, width: large ? 1 : 1.5 },
        itemStyle: { color: COLOR.point },
        sampling: large ? "lttb" : undefined,
        markLine: { ...markLines(upperLines), data: [...markLines(upperLines).data, ...eventMarks] },
        z: 3,
      },
      ...pointSeries("x", 0, d.xValues, markers(n, d.outOfLimitsX, d.ruleHitsX), 1, SIZES.upper, view.labels, upperDp),
      {
        id: "r",
        name: d.rLabel,
        type: "line",
        xAxisIndex: 1,
        yAxisIndex: 1,
        data: linePoints(d.rValues, 1 + offset, large),
        showSymbol: false,
        lineStyle: { color: COLOR.point, width: large ? 1 : 1.5 },
        itemStyle: { color: COLOR.point },
        sampling: large ? "lttb" : undefined,
        markLine: markLines(lowerLines),
        z: 3,
      },
      ...pointSeries(
        "r",
        1,
        d.rValues,
        markers(d.rValues.length, d.outOfLimitsR, d.ruleHitsR),
        1 + offset,
        SIZES.lower,
        view.labels,
        d.chartType === "XMR" || d.chartType === "XR" || d.chartType === "MER" ? dataDp : lineDp,
      ),
    ],
  };
}
