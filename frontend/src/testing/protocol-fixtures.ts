// Small, complete protocol content for tests: an X-MR chart answer, a p-chart
// answer and gauge studies by ANOVA and by the range method, shaped as the
// program answers them.
import type { AttributeChartResult, CapabilityModel, ComputeResult } from "../api/compute";
import type { GrrCrossedResult, GrrRangeResult } from "../api/msa";
import type { ProtocolMeta } from "../lib/snapshot";

export const META: ProtocolMeta = {
  protocolNo: "SPC-Цех 2-2026-12-007",
  date: "15.12.2026",
  operator: "Иванов И. И.",
  workshop: "Цех 2",
  partName: "Вал ведущий",
  drawingNo: "ВД-100.01",
  batchNo: "П-42",
};

export const XMR_VALUES = [10.02, 10.01, 9.98, 10.03, 10.0, 9.99, 10.05, 10.01, 9.97, 10.02];

export function xmrResult(over: Partial<ComputeResult> = {}): ComputeResult {
  return {
    chartType: "XMR",
    n: 1,
    xValues: XMR_VALUES,
    xBar: 10.008,
    uclX: 10.0864,
    lclX: 9.9296,
    rValues: [0.01, 0.03, 0.05, 0.03, 0.01, 0.06, 0.04, 0.04, 0.05],
    rBar: 0.0356,
    uclR: 0.1162,
    lclR: null,
    rLabel: "MR",
    sigmaHat: 0.0315,
    cp: 1.59,
    cpk: 1.5,
    pp: 1.45,
    ppk: 1.37,
    ppmExpected: 21.6,
    normality: { performed: true, n: 10, a2star: 0.283, critical: 0.752, normal: true },
    status: "acceptable",
    outOfLimitsX: [],
    outOfLimitsR: [],
    histogram: {
      binCount: 4,
      bins: [
        { lo: 9.97, hi: 9.99, count: 2 },
        { lo: 9.99, hi: 10.01, count: 2 },
        { lo: 10.01, hi: 10.03, count: 5 },
        { lo: 10.03, hi: 10.05, count: 1 },
      ],
      normal: [
        { x: 9.95, y: 0.4 },
        { x: 10.0, y: 2.5 },
        { x: 10.05, y: 0.6 },
      ],
    },
    ruleHitsX: [{ rule: "G2", desc: "7 подряд по одну сторону от CL (ГОСТ Р 51814.3)", indices: [6, 7] }],
    ruleHitsR: [],
    conclusion: "Процесс воспроизводим с умеренным запасом. Процесс статистически управляем.",
    ...over,
  };
}

export function pChart(over: Partial<AttributeChartResult> = {}): AttributeChartResult {
  return {
    chartType: "P",
    points: [0.04, 0.06, 0.02, 0.05],
    cl: 0.0429,
    ucl: [0.1289, 0.1289, 0.1289, 0.1108],
    lcl: [null, null, null, null],
    capabilityP: 0.0429,
    outOfLimits: [],
    adequacyMsg: "n·p̄ < 5 — границы приблизительны",
    ruleHits: [],
    ...over,
  };
}

/** A 3-part, 2-operator, 2-trial ANOVA study (the sheet's figures are illustrative). */
export const GRR_DATA = [
  [
    [10.1, 10.2],
    [10.15, 10.1],
  ],
  [
    [10.4, 10.5],
    [10.45, 10.5],
  ],
  [
    [9.9, 9.8],
    [9.85, 9.9],
  ],
];

export function anovaResult(over: Partial<GrrCrossedResult> = {}): GrrCrossedResult {
  return {
    method: "ANOVA",
    ev: 0.05,
    av: 0.01,
    int: 0,
    grr: 0.051,
    pv: 0.28,
    tv: 0.2846,
    pctEv: 17.57,
    pctAv: 3.51,
    pctInt: 0,
    pctGrr: 17.92,
    pctPv: 98.38,
    ndc: 7.74,
    ndcFloor: 7,
    ndcOk: true,
    verdictTv: "conditional",
    pctGrrTol: 30.6,
    verdictTol: "unacceptable",
    msParts: 0.4,
    msOperators: 0.001,
    msInteraction: 0.0012,
    msError: 0.0025,
    pooled: true,
    distinctValues: 7,
    resolution: 0.05,
    sheet: {
      parts: 3,
      operators: 2,
      trials: 2,
      ops: [
        {
          index: 0,
          label: "A",
          trials: [
            [10.1, 10.4, 9.9],
            [10.2, 10.5, 9.8],
          ],
          means: [10.15, 10.45, 9.85],
          ranges: [0.1, 0.1, 0.1],
          mean: 10.15,
          rangeAvg: 0.1,
        },
        {
          index: 1,
          label: "B",
          trials: [
            [10.15, 10.45, 9.85],
            [10.1, 10.5, 9.9],
          ],
          means: [10.125, 10.475, 9.875],
          ranges: [0.05, 0.05, 0.05],
          mean: 10.1583,
          rangeAvg: 0.05,
        },
      ],
      partMeans: [10.1375, 10.4625, 9.8625],
      partRanges: [0.075, 0.075, 0.075],
      rBarBar: 0.075,
      xBarBar: 10.1542,
      xDiff: 0.0083,
      rp: 0.6,
      d4: 3.267,
      uclR: 0.245,
      outOfCtl: [],
      a2: 1.88,
      uclX: 10.2952,
      lclX: 10.0132,
      partsOutsideX: 2,
      k1: 0.8862,
      k2: 0.7071,
      k3: 0.5231,
    },
    operatorNames: ["Петров", ""],
    conclusion: "Измерительная система условно пригодна по полной изменчивости (TV).",
    ...over,
  };
}

export function rangeResult(over: Partial<GrrRangeResult> = {}): GrrRangeResult {
  return { method: "RANGE", rBar: 0.04, d2star: 1.19, grr: 0.0336, ...over };
}

/** A one-sided runout (USL 0,05, no LSL) judged on a fitted Weibull model, as the program answers it. */
export const RUNOUT_MODEL: CapabilityModel = {
  model: "weibull",
  parameters: { shape: 2.1, scale: 0.012 },
  a2: 0.31,
  pValue: 0.25,
  method: "percentile",
  x0135: 0.00052,
  x50: 0.0101,
  x99865: 0.0306,
  pp: null,
  ppk: 1.95,
  ppu: 1.95,
  ppl: null,
  ppm: 0.4,
};

export function runoutResult(): ComputeResult {
  return xmrResult({
    cp: null,
    cpk: null,
    pp: null,
    ppk: 1.95,
    ppmExpected: 0.4,
    status: "excellent",
    capabilityModel: RUNOUT_MODEL,
    candidates: [
      { model: "normal", a2: 0.9, pValue: 0.02 },
      { model: "lognormal", a2: 0.5, pValue: 0.04 },
      { model: "weibull", a2: 0.31, pValue: 0.25 },
    ],
  });
}
