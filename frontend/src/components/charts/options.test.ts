import { describe, expect, test } from "vitest";
import { COLOR, CROSS, markers, paddedRange } from "./look";
import { pairOption, type PairData } from "./pair-option";

describe("paddedRange", () => {
  test.each([
    [[1, 2, 3], 0.08, [0.84, 3.16]],
    [[5, 5], 0.08, [4.6, 5.4]],
    [[0, 0], 0.08, [-1, 1]],
    [[null, Number.NaN, 2], 0.1, [1.8, 2.2]],
  ])("%j widened by %f", (nums, frac, want) => {
    const got = paddedRange(nums, frac);
    expect(got?.[0]).toBeCloseTo(want[0] ?? 0);
    expect(got?.[1]).toBeCloseTo(want[1] ?? 0);
  });

  test("no finite number: no range", () => {
    expect(paddedRange([null, Number.POSITIVE_INFINITY], 0.1)).toBeNull();
  });
});

test("out of limits wins over a rule hit", () => {
  expect(markers(4, [2], [{ indices: [1, 2, 9] }])).toEqual(["plain", "rule", "out", "plain"]);
});

const XMR: PairData = {
  chartType: "XMR",
  xValues: [10, 11, 14, 10],
  xBar: 11.25,
  uclX: 13.5,
  lclX: 9,
  rValues: [1, 3, 4],
  rBar: 2.667,
  uclR: 8.7,
  lclR: null,
  rLabel: "MR",
  outOfLimitsX: [2],
  outOfLimitsR: [],
  ruleHitsX: [{ rule: "G2", desc: "", indices: [1] }],
  ruleHitsR: [],
};

type Series = {
  id: string;
  data: unknown[];
  symbol?: string;
  symbolSize?: number;
  itemStyle?: { color?: string; borderColor?: string };
  markLine?: { precision?: number; data: { xAxis?: number; label: { formatter: string } }[] };
};

describe("pairOption", () => {
  const option = pairOption(XMR, {
    unit: "мм",
    tolerances: { usl: 15, lsl: 8 },
    labels: false,
    decimals: 1,
    events: [
      { pointIndex: 2, eventType: "Переналадка" },
      { pointIndex: 0, eventType: "до начала" },
    ],
  }) as { series: Series[]; yAxis: { min: number; max: number }[]; title: { text: string }[] };
  const series = (id: string) => option.series.find((s) => s.id === id);

  test("points get their markers: red cross, hollow amber triangle, dark circle", () => {
    expect(series("x-out")).toMatchObject({
      data: [[3, 14]],
      symbol: CROSS,
      symbolSize: 12,
      itemStyle: { color: COLOR.out },
    });
    expect(series("x-rule")).toMatchObject({
      data: [[2, 11]],
      symbol: "triangle",
      symbolSize: 11,
      itemStyle: { borderColor: COLOR.rule },
    });
    expect(series("x-plain")?.data).toEqual([
      [1, 10],
      [4, 10],
    ]);
  });

  test("axis ticks of a narrow range keep the decimals that tell them apart", () => {
    const axes = (option as unknown as { yAxis: { axisLabel: { formatter: (v: number) => string } }[] }).yAxis;
    for (const axis of axes) {
      expect([19.98, 19.985, 19.99, 19.995, 20].map(axis.axisLabel.formatter)).toEqual([
        "19,98",
        "19,985",
        "19,99",
        "19,995",
        "20",
      ]);
      expect(axis.axisLabel.formatter(0.30000000000000004)).toBe("0,3");
    }
  });

  test("the moving ranges start at the second point", () => {
    expect(series("r")?.data).toEqual([
      [2, 1],
      [3, 3],
      [4, 4],
    ]);
    expect(series("r-plain")?.data).toEqual([
      [2, 1],
      [3, 3],
      [4, 4],
    ]);
  });

  test("lines, tolerance range and events; lines at their exact values", () => {
    expect(series("x")?.markLine).toMatchObject({ precision: 10 });
    const labels = (series("x")?.markLine?.data ?? []).map((d) => d.label.formatter);
    expect(labels).toEqual(["CL 11,250", "UCL 13,500", "LCL 9,000", "USL 15,0", "LSL 8,0", "Переналадка"]);
    expect(series("x")?.markLine?.data.at(-1)?.xAxis).toBe(2);
    expect(option.yAxis[0]?.min).toBeCloseTo(8 - 0.56);
    expect(option.yAxis[0]?.max).toBeCloseTo(15 + 0.56);
    expect(option.yAxis[1]?.max).toBeCloseTo(8.7 * 1.1);
    expect(option.title.map((t) => t.text)).toEqual([
      "Карта индивидуальных значений (X), мм",
      "Карта размахов (MR) · ≈99,7% в пределах ±3σ",
    ]);
  });
});

test("tolerance lines keep the characteristic's decimals, centre and limits one more", () => {
  const o = pairOption(
    { ...XMR, xBar: 10.0034, uclX: 10.0412, lclX: 9.9656 },
    { unit: "мм", tolerances: { usl: 10.05, lsl: 9.95 }, labels: false, events: [], decimals: 2 },
  ) as { series: Series[] };
  const labels = (o.series.find((x) => x.id === "x")?.markLine?.data ?? []).map((d) => d.label.formatter);
  expect(labels).toEqual(["CL 10,003", "UCL 10,041", "LCL 9,966", "USL 10,05", "LSL 9,95"]);
});

test.each([
  ["XMR", "Карта индивидуальных значений (X), мм", "№ изделия"],
  ["XR", "Карта средних (X̄), мм", "№ подгруппы"],
  ["XS", "Карта средних (X̄), мм", "№ подгруппы"],
  ["MER", "Карта медиан (Me), мм", "№ подгруппы"],
])("a %s pair says what it plots", (chartType, title, axis) => {
  const o = pairOption(
    { ...XMR, chartType },
    { unit: "мм", tolerances: null, labels: false, events: [], decimals: 3 },
  ) as {
    title: { text: string }[];
    xAxis: { name: string }[];
  };
  expect(o.title[0]?.text).toBe(title);
  expect(o.xAxis[1]?.name).toBe(axis);
});
