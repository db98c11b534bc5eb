// The printed protocol of an attribute control chart (p, np, c, u).
import { limitsOrigin } from "../limits";
import { formatNumber } from "../numbers";
import type { AttributeSnapshot, VoidMark } from "../snapshot";
import {
  NO_CHART,
  SectionCounter,
  box,
  chartPassport,
  h,
  image,
  numberAndDate,
  paragraph,
  printDocument,
  readMeta,
  rows,
  signatures,
  windowTitle,
  type Html,
} from "./frame";
import { paramText } from "./spc";
import type { PrintImages } from "./types";

/** Long chart names and process-level labels, as the attribute workbook has them. */
const ATTRIBUTE_NAMES: Readonly<Record<string, { chart: string; level: string }>> = {
  P: { chart: "p-карта (доля несоответствующих)", level: "p̄ (средняя доля несоответствующих)" },
  NP: { chart: "np-карта (число несоответствующих)", level: "p̄ (средняя доля несоответствующих)" },
  C: { chart: "c-карта (число несоответствий)", level: "c̄ (среднее число несоответствий)" },
  U: { chart: "u-карта (несоответствий на единицу)", level: "ū (несоответствий на единицу)" },
};

const num4 = (v: number | null | undefined) => formatNumber(v, 4);

/** The smallest and the largest value (lists may hold 10^5 points: no spreading into Math.min). */
function extremes(values: readonly number[]): [number, number] {
  let lo = Infinity;
  let hi = -Infinity;
  for (const v of values) {
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  return [lo, hi];
}

function range([lo, hi]: [number, number]): string {
  return `${num4(lo)} … ${num4(hi)}`;
}

/** The upper limit: one value, or the range of a limit that varies from point to point. */
export function upperLimit(ucl: readonly number[]): { label: string; value: string } {
  const finite = ucl.filter((v) => typeof v === "number" && Number.isFinite(v));
  if (finite.length === 0) {
    return { label: "UCL", value: "—" };
  }
  const [lo, hi] = extremes(finite);
  return lo === hi ? { label: "UCL", value: num4(lo) } : { label: "UCL (ступенчатая)", value: range([lo, hi]) };
}

/** The lower limit: absent, partly absent, constant or varying. */
export function lowerLimit(lcl: readonly (number | null)[]): string {
  const existing = lcl.filter((v): v is number => typeof v === "number" && Number.isFinite(v));
  const missing = lcl.length - existing.length;
  if (existing.length === 0) {
    return "нет (расчётная < 0)";
  }
  const [lo, hi] = extremes(existing);
  if (missing > 0) {
    return `${range([lo, hi])} (у ${missing} точек нет)`;
  }
  return lo === hi ? num4(lo) : range([lo, hi]);
}

export function attributePrintHtml(s: AttributeSnapshot, images: PrintImages, voided?: VoidMark): string {
  const a = s.attribute;
  const meta = readMeta(s.meta);
  const names = ATTRIBUTE_NAMES[s.chartType] ?? { chart: s.chartType, level: "Уровень" };
  const sec = new SectionCounter();
  const body: Html[] = [];

  body.push(sec.section("Паспорт документа", chartPassport(meta, names.chart)));

  body.push(
    sec.section(
      "Контролируемый признак",
      rows([
        { label: "Параметр", value: paramText(s.paramName, s.unit) },
        { label: "Выборок", value: String(a.points?.length ?? 0) },
      ]),
    ),
  );

  const chart = image(images.chart, "Контрольная карта", "one");
  body.push(
    sec.section(
      "Контрольная карта",
      chart === null ? h`<div class="nochart">${NO_CHART}</div>` : h`<div class="charts">${chart}</div>`,
    ),
  );

  const ucl = upperLimit(a.ucl ?? []);
  const figures: Html[] = [
    rows([
      { label: "CL", value: num4(a.cl) },
      { label: "Точек вне границ", value: String(a.outOfLimits?.length ?? 0) },
      { label: ucl.label, value: ucl.value },
      { label: "LCL", value: lowerLimit(a.lcl ?? []) },
    ]),
  ];
  if (typeof a.adequacyMsg === "string" && a.adequacyMsg.trim() !== "") {
    figures.push(box(`⚠ ${a.adequacyMsg}`, "warn"));
  }
  figures.push(box(`Контрольные ${limitsOrigin(s)}`, "list"));
  body.push(sec.section("Расчётные показатели", figures));

  body.push(
    sec.section(
      "Оценка возможностей процесса",
      rows([
        { label: names.level, value: num4(a.capabilityP) },
        { label: "Основание", value: "ГОСТ Р 51814.3, табл. 7" },
      ]),
    ),
  );

  if (typeof a.conclusion === "string" && a.conclusion.trim() !== "") {
    body.push(sec.section("Заключение", paragraph(a.conclusion)));
  }
  body.push(sec.section("Подписи", signatures(meta)));

  return printDocument({
    title: windowTitle("Протокол ", meta, s.paramName),
    heading: "ПРОТОКОЛ контроля по альтернативному признаку",
    subline: `АО «Зельвор» · ГОСТ Р 51814.3-2001 · ${numberAndDate(meta)}`,
    body,
    voided,
    anchor: s.auditAnchor,
  });
}
