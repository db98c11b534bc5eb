// The learning screen's live charts. ECharts is loaded with this module only,
// which the learning screen imports lazily.
import { useEffect, useMemo, useRef } from "react";
import { BarChart, LineChart } from "echarts/charts";
import { GridComponent, MarkLineComponent, TitleComponent, TooltipComponent } from "echarts/components";
import * as echarts from "echarts/core";
import { CanvasRenderer } from "echarts/renderers";
import type { GRRThresholds } from "../../api/config";
import { followSize } from "../../components/charts/follow-size";
import { formatNumber } from "../../lib/numbers";
import { EXAMPLE_SHARES, EXAMPLE_TOLERANCE, EXAMPLE_VALUES, xmrLimits } from "./examples";

echarts.use([LineChart, BarChart, GridComponent, MarkLineComponent, TitleComponent, TooltipComponent, CanvasRenderer]);

const C = { limit: "#2F5DA8", cl: "#111111", point: "#2E3440", out: "#C0392B", tol: "#C0392B", muted: "#5B6270" };

function useChart(option: echarts.EChartsCoreOption) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = box.current;
    if (el === null) {
      return;
    }
    const chart = echarts.init(el);
    chart.setOption(option);
    const stopFollowing = followSize(el, chart);
    return () => {
      stopFollowing();
      chart.dispose();
    };
  }, [option]);
  return box;
}

const ru = (v: number, d = 2) => formatNumber(v, d);

function line(name: string, y: number, color: string, type: "solid" | "dashed" = "dashed") {
  return {
    name,
    yAxis: y,
    lineStyle: { color, type, width: type === "solid" ? 1.5 : 1.5 },
    label: { formatter: `${name} ${ru(y)}`, color, position: "insideEndTop" as const },
  };
}

const X = xmrLimits(EXAMPLE_VALUES);

const X_OPTION: echarts.EChartsCoreOption = {
  animation: false,
  title: { text: "X — индивидуальные значения, мм", left: 8, top: 4, textStyle: { fontSize: 13, color: C.muted } },
  grid: { left: 56, right: 112, top: 32, bottom: 24 },
  tooltip: { trigger: "axis", valueFormatter: (v: unknown) => ru(Number(v), 3) },
  xAxis: { type: "category", data: EXAMPLE_VALUES.map((_, i) => String(i + 1)), axisLabel: { color: C.muted } },
  yAxis: { type: "value", min: 585, max: 605, interval: 5, axisLabel: { color: C.muted } },
  series: [
    {
      type: "line",
      name: "X",
      data: EXAMPLE_VALUES.map((v) => {
        const out = v > X.ucl || v < X.lcl;
        return {
          value: v,
          symbol: out ? "diamond" : "circle",
          symbolSize: out ? 14 : 7,
          itemStyle: { color: out ? C.out : C.point },
          label: out
            ? { show: true, position: "left", formatter: "выход за UCL", color: C.out, fontWeight: "bold" }
            : undefined,
        };
      }),
      lineStyle: { color: C.point, width: 1.5 },
      markLine: {
        symbol: "none",
        data: [
          line("UCL", X.ucl, C.limit),
          line("CL", X.cl, C.cl, "solid"),
          line("LCL", X.lcl, C.limit),
          line("USL", EXAMPLE_TOLERANCE.usl, C.tol, "solid"),
          line("LSL", EXAMPLE_TOLERANCE.lsl, C.tol, "solid"),
        ],
      },
    },
  ],
};

const MR_OPTION: echarts.EChartsCoreOption = {
  animation: false,
  title: { text: "MR — скользящие размахи, мм", left: 8, top: 4, textStyle: { fontSize: 13, color: C.muted } },
  grid: { left: 56, right: 112, top: 32, bottom: 24 },
  tooltip: { trigger: "axis", valueFormatter: (v: unknown) => ru(Number(v), 3) },
  xAxis: { type: "category", data: EXAMPLE_VALUES.map((_, i) => String(i + 1)), axisLabel: { color: C.muted } },
  yAxis: { type: "value", min: 0, axisLabel: { color: C.muted } },
  series: [
    {
      type: "line",
      name: "MR",
      symbol: "circle",
      data: X.mr.map((r) =>
        r === null
          ? null
          : {
              value: r,
              symbolSize: r > X.uclMr ? 12 : 7,
              itemStyle: { color: r > X.uclMr ? C.out : C.point },
            },
      ),
      lineStyle: { color: C.point, width: 1.5 },
      markLine: { symbol: "none", data: [line("UCL", X.uclMr, C.limit), line("MR̄", X.mrBar, C.cl, "solid")] },
    },
  ],
};

/** The example chart pair: ten X-MR points around 595 mm, one beyond UCL, tolerance 588…602. */
export function ExampleChartPair() {
  const top = useChart(X_OPTION);
  const bottom = useChart(MR_OPTION);
  return (
    <div
      className="learn-chart"
      role="img"
      aria-label={`Пример карты X-MR: UCL ${ru(X.ucl)}, CL ${ru(X.cl)}, LCL ${ru(X.lcl)}, допуск 588…602; точка 8 выше UCL`}
    >
      <div ref={top} className="learn-chart__box learn-chart__box--x" />
      <div ref={bottom} className="learn-chart__box learn-chart__box--mr" />
    </div>
  );
}

function shareOption(grr: GRRThresholds | null): echarts.EChartsCoreOption {
  const accept = grr?.acceptPct ?? 10;
  const conditional = grr?.conditionalPct ?? 30;
  const colour = (name: string, pct: number) => {
    if (name !== "GRR") {
      return "#8A8F98";
    }
    return pct < accept ? "#1F7A45" : pct <= conditional ? "#E0982E" : "#C0392B";
  };
  return {
    animation: false,
    grid: { left: 140, right: 56, top: 16, bottom: 28 },
    tooltip: {
      trigger: "axis",
      axisPointer: { type: "shadow" },
      valueFormatter: (v: unknown) => `${ru(Number(v), 1)} %`,
    },
    xAxis: { type: "value", min: 0, max: 100, axisLabel: { formatter: "{value} %", color: C.muted } },
    yAxis: {
      type: "category",
      inverse: true,
      data: EXAMPLE_SHARES.map((s) => s.name),
      axisLabel: { color: "#1A1D23", fontSize: 13 },
    },
    series: [
      {
        type: "bar",
        barWidth: "55%",
        data: EXAMPLE_SHARES.map((s) => ({ value: s.pct, itemStyle: { color: colour(s.name, s.pct) } })),
        label: { show: true, position: "right", formatter: (p: { value: unknown }) => `${ru(Number(p.value), 1)} %` },
        markLine: {
          symbol: "none",
          data: [
            {
              xAxis: accept,
              lineStyle: { color: "#1F7A45", type: "dashed" },
              label: { formatter: `${ru(accept, 0)} %` },
            },
            {
              xAxis: conditional,
              lineStyle: { color: "#C0392B", type: "dashed" },
              label: { formatter: `${ru(conditional, 0)} %` },
            },
          ],
        },
      },
    ],
  };
}

/** Shares of the total variation in a gauge study with %GRR 63,1, with the configured verdict thresholds. */
export function ExampleShareChart({ grr }: { grr: GRRThresholds | null }) {
  const option = useMemo(() => shareOption(grr), [grr]);
  const box = useChart(option);
  return (
    <div className="learn-chart" role="img" aria-label="Пример долей Gage R&R: %GRR 63,1 % от TV">
      <div ref={box} className="learn-chart__box learn-chart__box--share" />
    </div>
  );
}
