// Options of the histogram, the attribute chart and the detection chart.
import type { AttributeChartResult, Histogram, RuleHit } from "../../api/compute";
import { computedDecimals } from "../../lib/format/decimals";
import { formatNumber } from "../../lib/numbers";
import type { ChartOption } from "./echarts";
import { COLOR, CROSS, LARGE, fmt2, fmt3, markers, paddedRange, pointsWith } from "./look";
import { limitLines, type ToleranceLines } from "./pair-option";

const axisLabel = { color: COLOR.muted, fontSize: 12 };
const splitLine = { lineStyle: { color: "#EEF0F3" } };
const tooltipValue = (v: unknown) => (typeof v === "number" ? fmt3(v) : "—");

export type HistogramData = Histogram;

export const HIST_TITLE = (unit: string, bins: number) => `Гистограмма, ${unit} · бинов: ${bins}`;
export const HIST_CURVE = "кривая нормали (μ=X̄, σ=σ̂)";
export const HIST_NO_CURVE = "σ̂ = 0 — кривая нормали не строится";
export const HIST_MODEL_CURVE = (model: string) => `плотность модели: ${model}`;

interface RectApi {
  value: (dim: number) => number;
  coord: (p: [number, number]) => [number, number];
  style: (extra: object) => object;
}

/**
 * The histogram with the normal curve of the answer, or, when `model` names
 * a fitted model, the curve given in its place (the model's density).
 */
export function histogramOption(
  h: HistogramData,
  unit: string,
  tolerances: ToleranceLines | null,
  decimals: number,
  model: { title: string; curve: readonly { x: number; y: number }[] } | null = null,
): ChartOption {
  const bins = h.bins ?? [];
  const curve = model !== null ? model.curve : (h.normal ?? []);
  const limits = limitLines(tolerances, decimals).map((l) => ({ xAxis: l.value, name: l.name }));
  const xs: number[] = [];
  for (const b of bins) xs.push(b.lo, b.hi);
  for (const p of curve) xs.push(p.x);
  for (const l of limits) xs.push(l.xAxis);
  const [lo, hi] = paddedRange(xs, 0.04) ?? [0, 1];
  return {
    animation: false,
    title: {
      text: HIST_TITLE(unit, h.binCount),
      subtext: model !== null ? HIST_MODEL_CURVE(model.title) : curve.length > 0 ? HIST_CURVE : HIST_NO_CURVE,
      left: 8,
      top: 4,
      textStyle: { fontSize: 14 },
      subtextStyle: { color: COLOR.muted },
    },
    grid: { left: 56, right: 24, top: 80, bottom: 32 },
    tooltip: { trigger: "item", valueFormatter: tooltipValue },
    xAxis: {
      type: "value",
      min: lo,
      max: hi,
      axisLabel: {
        ...axisLabel,
        showMinLabel: false,
        showMaxLabel: false,
        formatter: (v: number) => formatNumber(v, computedDecimals(decimals)),
      },
      splitLine: { show: false },
    },
    yAxis: { type: "value", name: "частота", minInterval: 1, nameTextStyle: axisLabel, axisLabel, splitLine },
    series: [
      {
        id: "bins",
        type: "custom",
        data: bins.map((b) => [b.lo, b.hi, b.count]),
        renderItem: (_params: unknown, api: RectApi) => {
          const a = api.coord([api.value(0), api.value(2)]);
          const b = api.coord([api.value(1), 0]);
          return {
            type: "rect",
            shape: { x: a[0], y: a[1], width: Math.max(1, b[0] - a[0] - 1), height: b[1] - a[1] },
            style: api.style({ fill: COLOR.bar, stroke: "#FFFFFF" }),
          };
        },
        encode: { x: [0, 1], y: 2, tooltip: 2 },
        markLine: {
          silent: true,
          symbol: "none",
          precision: 10,
          data: limits.map((l) => ({
            xAxis: l.xAxis,
            lineStyle: { color: COLOR.tolerance, width: 2.5, type: "solid" },
            label: { formatter: l.name, color: COLOR.tolerance, fontWeight: "bold" },
          })),
        },
      },
      {
        id: "curve",
        type: "line",
        data: curve.map((p) => [p.x, p.y]),
        showSymbol: false,
        smooth: true,
        lineStyle: { color: COLOR.curve, width: 2 },
        tooltip: { show: false },
      },
    ],
  };
}

/** The members of an attribute chart result the chart draws (also from saved snapshots: any chart type text, rule hits may be missing). */
export type AttributeChartData = Pick<AttributeChartResult, "points" | "cl" | "ucl" | "lcl" | "outOfLimits"> & {
  chartType: string;
  ruleHits: RuleHit[] | null;
};

export const ATTRIBUTE_TITLES: Record<string, string> = {
  P: "p-карта · доля несоответствующих единиц",
  NP: "np-карта · число несоответствующих единиц",
  C: "c-карта · число несоответствий",
  U: "u-карта · число несоответствий на единицу",
};

function varies(xs: readonly (number | null)[]): boolean {
  return xs.some((v) => v !== xs[0]);
}

export function attributeOption(a: AttributeChartData, labels: boolean): ChartOption {
  const n = a.points.length;
  const categories = Array.from({ length: n }, (_, i) => String(i + 1));
  const marks = markers(n, a.outOfLimits, a.ruleHits);
  const lastU = a.ucl[n - 1];
  const lastL = a.lcl[n - 1];
  const limitLine = (id: string, data: (number | null)[], end: string) => ({
    id,
    type: "line",
    data,
    step: varies(data) ? "middle" : undefined,
    connectNulls: false,
    showSymbol: false,
    lineStyle: { color: COLOR.limit, width: 1.5, type: "dashed" },
    itemStyle: { color: COLOR.limit },
    endLabel: { show: true, formatter: end, color: COLOR.limit, fontSize: 12 },
    tooltip: { show: false },
  });
  const range = paddedRange([...a.points, ...a.ucl, ...a.lcl, a.cl], 0.08) ?? [0, 1];
  const label = {
    show: labels,
    position: "top",
    fontSize: 11,
    color: COLOR.muted,
    formatter: (p: { value: [number, number] }) => formatNumber(p.value[1], 3),
  };
  return {
    animation: false,
    title: {
      text: `${ATTRIBUTE_TITLES[a.chartType] ?? a.chartType} · CL ${formatNumber(a.cl, 4)}`,
      left: 8,
      top: 4,
      textStyle: { fontSize: 14 },
    },
    grid: { left: 64, right: 96, top: 40, bottom: 40 },
    tooltip: { trigger: "axis", valueFormatter: tooltipValue },
    xAxis: {
      type: "category",
      data: categories,
      name: "№ выборки",
      nameLocation: "middle",
      nameGap: 24,
      nameTextStyle: axisLabel,
      axisLabel,
    },
    yAxis: {
      type: "value",
      min: Math.max(0, range[0]),
      max: range[1],
      axisLabel: { ...axisLabel, formatter: (v: number) => formatNumber(v, 3) },
      splitLine,
    },
    series: [
      {
        id: "points",
        type: "line",
        data: a.points,
        showSymbol: false,
        sampling: n > LARGE ? "lttb" : undefined,
        lineStyle: { color: COLOR.point, width: 1.5 },
        itemStyle: { color: COLOR.point },
        markLine: {
          silent: true,
          symbol: "none",
          precision: 10,
          data: [
            {
              yAxis: a.cl,
              lineStyle: { color: COLOR.cl, width: 2.5, type: "solid" },
              label: { formatter: `CL ${formatNumber(a.cl, 4)}`, position: "insideEndTop" },
            },
          ],
        },
      },
      limitLine("ucl", a.ucl, `UCL ${lastU === undefined ? "—" : formatNumber(lastU, 4)}`),
      limitLine("lcl", a.lcl, `LCL ${lastL == null ? "—" : formatNumber(lastL, 4)}`),
      {
        id: "p-out",
        type: "scatter",
        data: pointsWith(a.points, marks, "out"),
        symbol: CROSS,
        symbolSize: 12,
        itemStyle: { color: COLOR.out },
        label,
        z: 6,
      },
      {
        id: "p-rule",
        type: "scatter",
        data: pointsWith(a.points, marks, "rule"),
        symbol: "triangle",
        symbolRotate: 180,
        symbolSize: 11,
        itemStyle: { color: "#FFFFFF", borderColor: COLOR.rule, borderWidth: 2 },
        label,
        z: 5,
      },
      ...(n > LARGE
        ? []
        : [
            {
              id: "p-plain",
              type: "scatter",
              data: pointsWith(a.points, marks, "plain"),
              symbol: "circle",
              symbolSize: 7,
              itemStyle: { color: COLOR.point },
              label,
            },
          ]),
    ],
  };
}

export interface EwmaData {
  lambda: number;
  l: number;
  target: number;
  z: number[];
  ucl: number[];
  lcl: number[];
  signals: number[];
}

export interface CusumData {
  k: number;
  h: number;
  hAbs: number;
  cPlus: number[];
  cMinus: number[];
  signals: number[];
}

function detectFrame(title: string, n: number, values: number[]) {
  const range = paddedRange(values, 0.1) ?? [0, 1];
  return {
    animation: false,
    title: { text: title, left: 8, top: 4, textStyle: { fontSize: 14 } },
    grid: { left: 64, right: 24, top: 40, bottom: 40 },
    legend: { top: 4, right: 8, textStyle: { fontSize: 12 } },
    tooltip: { trigger: "axis", valueFormatter: tooltipValue },
    xAxis: {
      type: "category",
      data: Array.from({ length: n }, (_, i) => String(i + 1)),
      name: "№ точки",
      nameLocation: "middle",
      nameGap: 24,
      nameTextStyle: axisLabel,
      axisLabel,
    },
    yAxis: {
      type: "value",
      min: range[0],
      max: range[1],
      axisLabel: {
        ...axisLabel,
        showMinLabel: false,
        showMaxLabel: false,
        formatter: (v: number) => formatNumber(v, 3),
      },
      splitLine,
    },
  };
}

const signalSeries = (data: [number, number][]) => ({
  id: "signals",
  name: "сигнал",
  type: "scatter",
  data,
  symbol: CROSS,
  symbolSize: 12,
  itemStyle: { color: COLOR.out },
  z: 6,
});

export function ewmaOption(e: EwmaData, unit: string): ChartOption {
  const line = (id: string, name: string, data: number[], color: string, dashed: boolean) => ({
    id,
    name,
    type: "line",
    data,
    showSymbol: false,
    lineStyle: { color, width: dashed ? 1.5 : 2, type: dashed ? "dashed" : "solid" },
    itemStyle: { color },
  });
  return {
    ...detectFrame(
      `EWMA (λ = ${fmt2(e.lambda)}, L = ${formatNumber(e.l, 1)}) — сглаженный ряд z, ${unit}`,
      e.z.length,
      [...e.z, ...e.ucl, ...e.lcl, e.target],
    ),
    series: [
      {
        ...line("z", "z", e.z, COLOR.point, false),
        markLine: {
          silent: true,
          symbol: "none",
          precision: 10,
          data: [
            {
              yAxis: e.target,
              lineStyle: { color: COLOR.cl, width: 2, type: "solid" },
              label: { formatter: `CL ${fmt2(e.target)}`, position: "insideEndTop" },
            },
          ],
        },
      },
      line("ucl", "UCL", e.ucl, COLOR.limit, true),
      line("lcl", "LCL", e.lcl, COLOR.limit, true),
      signalSeries(e.signals.map((i) => [i, e.z[i] ?? 0])),
    ],
  };
}

export function cusumOption(c: CusumData, unit: string): ChartOption {
  const minus = c.cMinus.map((v) => -v);
  const hLine = (v: number, name: string) => ({
    yAxis: v,
    lineStyle: { color: COLOR.limit, width: 1.5, type: "dashed" },
    label: { formatter: name, position: "insideEndTop", color: COLOR.limit },
  });
  return {
    ...detectFrame(
      `CUSUM (k = ${fmt2(c.k)}, h = ${formatNumber(c.h, 1)}) — накопленные отклонения, ${unit}`,
      c.cPlus.length,
      [...c.cPlus, ...minus, c.hAbs, -c.hAbs, 0],
    ),
    series: [
      {
        id: "cplus",
        name: "C⁺ (уход вверх)",
        type: "line",
        data: c.cPlus,
        showSymbol: false,
        lineStyle: { color: COLOR.point, width: 2 },
        itemStyle: { color: COLOR.point },
        markLine: {
          silent: true,
          symbol: "none",
          precision: 10,
          data: [
            hLine(c.hAbs, `+H ${fmt3(c.hAbs)}`),
            hLine(-c.hAbs, `−H ${fmt3(c.hAbs)}`),
            { yAxis: 0, lineStyle: { color: COLOR.cl, width: 1, type: "solid" }, label: { show: false } },
          ],
        },
      },
      {
        id: "cminus",
        name: "C⁻ (уход вниз)",
        type: "line",
        data: minus,
        showSymbol: false,
        lineStyle: { color: COLOR.curve, width: 2 },
        itemStyle: { color: COLOR.curve },
      },
      signalSeries(
        c.signals.map((i) => [
          i,
          Math.max(c.cPlus[i] ?? 0, c.cMinus[i] ?? 0) === (c.cPlus[i] ?? 0) ? (c.cPlus[i] ?? 0) : -(c.cMinus[i] ?? 0),
        ]),
      ),
    ],
  };
}
