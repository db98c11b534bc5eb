// Reading a stored snapshot for the protocol panel. Snapshots come from any
// version of the interface or from other clients, so nothing in them is
// trusted: every member is checked and a missing or mistyped one becomes an
// empty list or "no value", never a crash.
import type { CapabilityModel, RuleHit } from "../../api/compute";
import type { AttributeChartData, HistogramData } from "../../components/charts/other-options";
import type { PairData } from "../../components/charts/pair-option";
import { limitsOrigin } from "../../lib/limits";
import { computedDecimals, snapshotDecimals } from "../../lib/format/decimals";
import { drawnModel, gradedIndex, modelFigures, type DrawnModel } from "../../lib/models";
import { formatNumber, NO_VALUE } from "../../lib/numbers";
import { ruleLine } from "../../lib/print/spc";
import { isViewable } from "../../lib/snapshot";
import { isStatusLevel } from "../../lib/status";
import type { StatusLevel } from "../../api/compute";
import { isVerdict } from "../../lib/verdict";
import type { Verdict } from "../../api/msa";
import { T } from "./texts";

type Obj = Record<string, unknown>;

export function isObj(v: unknown): v is Obj {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

const obj = (v: unknown): Obj => (isObj(v) ? v : {});
export const str = (v: unknown): string => (typeof v === "string" ? v : "");
export const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
const arr = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

/** A list of numbers; an unreadable entry keeps its place as NaN (drawn as a gap). */
function nums(v: unknown): number[] {
  return arr(v).map((x) => num(x) ?? Number.NaN);
}

function ints(v: unknown): number[] {
  return arr(v).filter((x): x is number => typeof x === "number" && Number.isInteger(x));
}

function hits(v: unknown): RuleHit[] {
  return arr(v)
    .filter(isObj)
    .map((h) => ({ rule: str(h.rule), desc: str(h.desc), indices: ints(h.indices) }));
}

/** A labelled figure of the snapshot, already formatted. */
export interface Figure {
  label: string;
  value: string;
}

/** What the snapshot says beyond its charts: figures, rule hits and the conclusion. */
export interface Findings {
  figures: Figure[];
  rules: string[];
  conclusion: string;
}

export interface VariableView extends Findings {
  kind: "variable";
  /** "": no tolerance, nothing graded; null: no readable status. */
  status: StatusLevel | "" | null;
  /** The graded index: Cpk, or Ppk under a non-normal model. */
  cpk: number | null;
  index: "Cpk" | "Ppk";
  unit: string;
  pair: PairData;
  histogram: HistogramData;
  /** The fitted model's density the histogram drew instead of the normal curve. */
  model: DrawnModel | null;
  /** A side without a limit is null; null when neither is set. */
  tolerances: { usl: number | null; lsl: number | null } | null;
  events: { pointIndex: number; eventType: string }[];
  /** The characteristic's decimals the protocol's figures are shown with. */
  decimals: number;
}

export interface AttributeView extends Findings {
  kind: "attribute";
  line: string;
  chart: AttributeChartData;
}

export interface GrrBase {
  label: string;
  verdict: Verdict | null;
  pct: string;
}

export interface GrrView {
  kind: "grr";
  title: string;
  bases: GrrBase[];
  components: { label: string; text: string }[];
  conclusion: string;
}

export type StudyView = VariableView | AttributeView | GrrView;

const RANGE_LABELS: Readonly<Record<string, string>> = { XMR: "MR", XR: "R", XS: "S", MER: "R" };

/** The capability model of a stored answer when it has the members every copy reads. */
export function storedModel(v: unknown): CapabilityModel | null {
  if (!isObj(v) || typeof v.model !== "string" || !isObj(v.parameters)) {
    return null;
  }
  const n = (k: string) => num(v[k]);
  const parameters: Record<string, number | string | null> = {};
  for (const [k, p] of Object.entries(v.parameters)) {
    parameters[k] = typeof p === "string" ? p : num(p);
  }
  return {
    model: v.model,
    parameters,
    a2: n("a2"),
    pValue: n("pValue"),
    method: v.method === "percentile" ? "percentile" : "normal",
    x0135: n("x0135"),
    x50: n("x50"),
    x99865: n("x99865"),
    pp: n("pp"),
    ppk: n("ppk"),
    ppu: n("ppu"),
    ppl: n("ppl"),
    ppm: n("ppm"),
  };
}

/** The stored curve's points; null when there are too few to draw. */
function storedCurve(v: unknown): { x: number; y: number }[] | null {
  const points = arr(v)
    .filter(isObj)
    .map((p) => ({ x: num(p.x), y: num(p.y) }))
    .filter((p): p is { x: number; y: number } => p.x !== null && p.y !== null);
  return points.length > 1 ? points : null;
}

/** The figures the printed protocol lists: levels and limits one decimal finer than the data, indices with 2. */
function variableFindings(r: Obj, chartType: string, pair: PairData, decimals: number): Findings {
  const f3 = (v: unknown) => formatNumber(num(v), computedDecimals(decimals));
  const f2 = (v: unknown) => formatNumber(num(v), 2);
  const centre = chartType !== "" && chartType !== "XMR" ? "X̿" : "X̄";
  const d = pair.rLabel || RANGE_LABELS[chartType] || "R";
  const figures: Figure[] = [
    { label: `${centre} (CL)`, value: f3(r.xBar) },
    { label: "UCL(x)", value: f3(r.uclX) },
    { label: "LCL(x)", value: f3(r.lclX) },
    { label: "σ̂", value: f3(r.sigmaHat) },
    { label: `${d}̄ (CL)`, value: f3(r.rBar) },
    { label: `UCL(${d})`, value: f3(r.uclR) },
    { label: "Cp", value: f2(r.cp) },
    { label: "Cpk", value: f2(r.cpk) },
    { label: "Pp", value: f2(r.pp) },
    { label: "Ppk", value: f2(r.ppk) },
    { label: "ppm (ожид.)", value: f2(r.ppmExpected) },
    { label: T.outOfLimits, value: String(pair.outOfLimitsX.length + pair.outOfLimitsR.length) },
  ];
  const model = storedModel(r.capabilityModel);
  if (model !== null) {
    figures.push(...modelFigures(model));
  }
  return {
    figures,
    rules: [
      ...(pair.ruleHitsX ?? []).map((h) => ruleLine(h, "X")),
      ...(pair.ruleHitsR ?? []).map((h) => ruleLine(h, d)),
    ],
    conclusion: str(r.conclusion).trim(),
  };
}

/** Where the limits came from: a baseline (Phase II) or the protocol's own data. */
function limitsFigure(s: Obj): Figure {
  const b = obj(s.baseline);
  return {
    label: T.limitsLabel,
    value: limitsOrigin({
      phase: str(s.phase),
      baseline: str(b.createdAt) !== "" ? { createdAt: str(b.createdAt) } : null,
    }),
  };
}

function withLimitsOrigin(f: Findings, s: Obj): Findings {
  return { ...f, figures: [...f.figures, limitsFigure(s)] };
}

function variableView(s: Obj): VariableView {
  const r = obj(s.result);
  const t = obj(s.tolerances);
  const usl = num(t.usl);
  const lsl = num(t.lsl);
  const model = storedModel(r.capabilityModel);
  const graded = gradedIndex({ cpk: num(r.cpk), ppk: num(r.ppk), capabilityModel: model });
  const h = obj(r.histogram);
  const bins = arr(h.bins)
    .filter(isObj)
    .map((b) => ({ lo: num(b.lo) ?? Number.NaN, hi: num(b.hi) ?? Number.NaN, count: num(b.count) ?? 0 }));
  const normal = arr(h.normal)
    .filter(isObj)
    .map((p) => ({ x: num(p.x) ?? Number.NaN, y: num(p.y) ?? Number.NaN }));
  const status = str(r.status);
  const decimals = snapshotDecimals(s);
  const pair: PairData = {
    chartType: str(r.chartType) || str(s.chartType),
    xValues: nums(r.xValues),
    xBar: num(r.xBar) ?? Number.NaN,
    uclX: num(r.uclX) ?? Number.NaN,
    lclX: num(r.lclX) ?? Number.NaN,
    rValues: nums(r.rValues),
    rBar: num(r.rBar) ?? Number.NaN,
    uclR: num(r.uclR) ?? Number.NaN,
    lclR: num(r.lclR),
    rLabel: str(r.rLabel) || "R",
    outOfLimitsX: ints(r.outOfLimitsX),
    outOfLimitsR: ints(r.outOfLimitsR),
    ruleHitsX: hits(r.ruleHitsX),
    ruleHitsR: hits(r.ruleHitsR),
  };
  return {
    kind: "variable",
    status: isStatusLevel(status) || status === "" ? status : null,
    cpk: graded.value,
    index: graded.index,
    unit: str(s.unit),
    pair,
    ...withLimitsOrigin(variableFindings(r, pair.chartType, pair, decimals), s),
    histogram: { binCount: num(h.binCount) ?? bins.length, bins, normal: normal.length > 0 ? normal : null },
    model: drawnModel({ bins }, model, storedCurve(s.modelCurve)),
    tolerances: usl === null && lsl === null ? null : { usl, lsl },
    events: arr(s.events)
      .filter(isObj)
      .map((e) => ({ pointIndex: num(e.pointIndex) ?? 0, eventType: str(e.eventType) })),
    decimals,
  };
}

function attributeView(s: Obj): AttributeView {
  const a = obj(s.attribute);
  const points = nums(a.points);
  const cl = num(a.cl) ?? Number.NaN;
  const outOfLimits = ints(a.outOfLimits);
  const ruleHits = hits(a.ruleHits);
  return {
    kind: "attribute",
    line: T.attributeLine(formatNumber(cl, 4), formatNumber(num(a.capabilityP), 4), outOfLimits.length),
    figures: [limitsFigure(s)],
    rules: ruleHits.map((h) => ruleLine(h, str(a.chartType) || str(s.chartType))),
    conclusion: str(a.conclusion).trim(),
    chart: {
      chartType: str(a.chartType) || str(s.chartType),
      points,
      cl,
      ucl: nums(a.ucl),
      lcl: arr(a.lcl).map(num),
      outOfLimits,
      ruleHits,
    },
  };
}

const count = (v: number | null | undefined) => (typeof v === "number" && v > 0 ? String(v) : NO_VALUE);

/** Parts, operators and trials of a gauge study: from its data, else from the result's sheet. */
function grrScheme(method: string, m: Obj): string {
  const sheet = obj(obj(m.result).sheet);
  if (method === "RANGE") {
    return T.grrSchemeRange(count(Array.isArray(m.a) ? m.a.length : null));
  }
  const data = arr(m.data);
  const first = arr(data[0]);
  const parts = data.length > 0 ? data.length : num(sheet.parts);
  const ops = first.length > 0 ? first.length : num(sheet.operators);
  const trials = arr(first[0]).length > 0 ? arr(first[0]).length : num(sheet.trials);
  return T.grrScheme(count(parts), count(ops), count(trials));
}

function grrView(s: Obj): GrrView {
  const m = obj(s.msa);
  const r = obj(m.result);
  const method = str(m.method) || str(r.method);
  const instrument = str(m.instrument).trim();
  const title =
    [T.grrTitle, method || NO_VALUE, grrScheme(method, m)].join(" · ") +
    (instrument !== "" ? T.grrInstrument(instrument) : "");
  const verdict = (v: unknown): Verdict | null => (typeof v === "string" && isVerdict(v) ? v : null);
  const tol: GrrBase = { label: T.grrByTol, verdict: verdict(r.verdictTol), pct: formatNumber(num(r.pctGrrTol), 2) };
  const bases: GrrBase[] =
    method === "RANGE"
      ? [tol]
      : [
          { label: T.grrByTv, verdict: verdict(r.verdictTv), pct: formatNumber(num(r.pctGrr), 2) },
          ...(r.verdictTol !== undefined || r.pctGrrTol !== undefined ? [tol] : []),
        ];
  const components: { label: string; text: string }[] = T.grrComponents.map(([value, pct, label]) => ({
    label,
    text: `${formatNumber(num(r[value]), 4)} · ${formatNumber(num(r[pct]), 1)} %`,
  }));
  components.push({ label: T.grrTv, text: formatNumber(num(r.tv), 4) });
  return { kind: "grr", title, bases, components, conclusion: (str(m.conclusion) || str(r.conclusion)).trim() };
}

/** What the panel draws of a stored snapshot; null when it is not viewable (the damage message). */
export function readStudy(snapshot: unknown): StudyView | null {
  if (!isViewable(snapshot) || !isObj(snapshot)) {
    return null;
  }
  if (isObj(snapshot.msa) && isObj(snapshot.msa.result) && typeof snapshot.msa.result.grr === "number") {
    return grrView(snapshot);
  }
  if (isObj(snapshot.attribute) && Array.isArray(snapshot.attribute.points)) {
    return attributeView(snapshot);
  }
  return variableView(snapshot);
}
