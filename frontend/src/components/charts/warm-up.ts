// The first chart a page draws runs ECharts' code for the first time: it is
// compiled and warmed up then, which costs several times the drawing itself.
// Screens that will draw charts have one pair and one histogram of made-up
// values drawn out of sight while the page is idle, so that the user's first
// chart draws at the speed of every later one.
import { echarts, type ChartOption } from "./echarts";
import { histogramOption } from "./other-options";
import { pairOption } from "./pair-option";

let started = false;

/** Made-up values: enough points to take the large-chart path, a few of them marked. */
function sampleOptions(): ChartOption[] {
  const n = 2500;
  const xs = Array.from({ length: n }, (_, i) => 10 + 0.05 * Math.sin(i * 0.7) + 0.02 * Math.cos(i * 1.3));
  const ranges = xs.slice(1).map((v, i) => Math.abs(v - (xs[i] ?? v)));
  const pair = pairOption(
    {
      chartType: "XMR",
      xValues: xs,
      xBar: 10,
      uclX: 10.1,
      lclX: 9.9,
      rValues: ranges,
      rBar: 0.04,
      uclR: 0.13,
      lclR: null,
      rLabel: "MR",
      outOfLimitsX: [3, 70],
      outOfLimitsR: [5],
      ruleHitsX: [{ rule: "2", desc: "", indices: [10, 11, 12] }],
      ruleHitsR: null,
    },
    {
      unit: "мм",
      tolerances: { usl: 10.2, lsl: 9.8 },
      labels: false,
      events: [{ pointIndex: 100, eventType: "—" }],
      decimals: 1,
    },
  );
  const bins = Array.from({ length: 12 }, (_, i) => ({
    lo: 9.9 + i * 0.017,
    hi: 9.917 + i * 0.017,
    count: 50 + 10 * (6 - Math.abs(6 - i)),
  }));
  const normal = Array.from({ length: 60 }, (_, i) => ({
    x: 9.9 + i * 0.0034,
    y: 100 * Math.exp(-(((i - 30) / 12) ** 2)),
  }));
  const histogram = histogramOption({ binCount: bins.length, bins, normal }, "мм", { usl: 10.2, lsl: 9.8 }, 1);
  return [pair, histogram];
}

function drawOutOfSight(option: ChartOption): void {
  const box = document.createElement("div");
  box.setAttribute("aria-hidden", "true");
  box.style.cssText =
    "position:fixed;left:-10000px;top:0;width:900px;height:440px;visibility:hidden;pointer-events:none";
  document.body.append(box);
  try {
    const chart = echarts.init(box, null, { renderer: "canvas" });
    chart.setOption(option);
    chart.dispose();
  } finally {
    box.remove();
  }
}

const whenIdle = (f: () => void) =>
  typeof requestIdleCallback === "function" ? requestIdleCallback(f, { timeout: 2000 }) : setTimeout(f, 50);

/** Once per page: one chart per idle moment, so that a click in between waits for one chart at most. */
export function warmUpCharts(): void {
  if (started || typeof document === "undefined") {
    return;
  }
  started = true;
  const queue = sampleOptions();
  const next = () => {
    const option = queue.shift();
    if (option === undefined) {
      return;
    }
    try {
      drawOutOfSight(option);
    } catch {
      return; // only a head start: the real chart reports its own faults
    }
    whenIdle(next);
  };
  whenIdle(next);
}
