// The printed protocol of a variable control chart.
import type { RuleHit } from "../../api/compute";
import { computedDecimals, snapshotDecimals } from "../format/decimals";
import { limitsOrigin } from "../limits";
import { formatNumber } from "../numbers";
import type { ProtocolEvent, VariableSnapshot, VoidMark } from "../snapshot";
import { gradedIndex, isNonNormal, modelFigures } from "../models";
import { NO_TOLERANCE_LOOK, STATUS_LOOK, isStatusLevel } from "../status";
import {
  NO_CHART,
  SectionCounter,
  box,
  chartPassport,
  columns,
  h,
  image,
  numberAndDate,
  orDash,
  paragraph,
  printDocument,
  readMeta,
  rows,
  signatures,
  subBar,
  type Html,
  windowTitle,
  type Row,
} from "./frame";
import type { PrintImages } from "./types";

const RANGE_LABELS: Readonly<Record<string, string>> = { XMR: "MR", XR: "R", XS: "S", MER: "R" };
const CHART_NAMES: Readonly<Record<string, string>> = { XR: "X-R", XS: "X-S", MER: "Me-R" };

/** "X-MR (n=1)", or "X-R", "X-S", "Me-R" with the subgroup size. */
export function chartName(chartType: string, n: number): string {
  const name = CHART_NAMES[chartType];
  return name === undefined ? "X-MR (n=1)" : `${name} (n=${n})`;
}

/** "Параметр": the name, and the unit after a comma when there is one. */
export function paramText(name: string | undefined, unit: string | undefined): string {
  return unit === undefined || unit.trim() === "" ? orDash(name) : `${orDash(name)}, ${unit}`;
}

/** "⚑ после точки 5 · Переналадка — comment (author)". */
export function eventLine(e: ProtocolEvent): string {
  let text = `⚑ ${e.pointIndex > 0 ? `после точки ${e.pointIndex}` : "до 1-й точки"} · ${e.eventType ?? ""}`;
  if (e.comment !== undefined && e.comment.trim() !== "") {
    text += ` — ${e.comment}`;
  }
  if (e.createdBy !== undefined && e.createdBy.trim() !== "") {
    text += ` (${e.createdBy})`;
  }
  return text;
}

/** "◆ G2 (X): description — точки 3, 4". */
export function ruleLine(hit: RuleHit, series: string): string {
  return `◆ ${hit.rule} (${series}): ${hit.desc} — точки ${(hit.indices ?? []).map((i) => i + 1).join(", ")}`;
}

/** The chart pictures side by side, or the placeholder when there are none. */
export function chartImages(chart: string | undefined, histogram: string | undefined): Html {
  const main = image(chart, "Контрольная карта", "");
  const hist = image(histogram, "Гистограмма", "");
  if (main === null && hist === null) {
    return h`<div class="nochart">${NO_CHART}</div>`;
  }
  if (hist === null) {
    return h`<div class="charts"><div class="one">${main}</div></div>`;
  }
  const left = main ?? h`<div class="nochart">${NO_CHART}</div>`;
  return h`<div class="charts"><div class="chart">${left}</div><div class="hist">${hist}</div></div>`;
}

function statusBadge(status: string, cpk: number | null, index = "Cpk"): Html {
  if (status === "") {
    return h`<span class="badge" style="${`background-color:${NO_TOLERANCE_LOOK.fill};color:${NO_TOLERANCE_LOOK.text};`}">${`${NO_TOLERANCE_LOOK.shape} ${NO_TOLERANCE_LOOK.label}`}</span>`;
  }
  if (!isStatusLevel(status)) {
    return h`${orDash(status)}`;
  }
  const look = STATUS_LOOK[status];
  const hatch =
    look.hatch === null
      ? ""
      : `background-image:repeating-linear-gradient(45deg,rgba(255,255,255,.28) 0 1px,transparent 1px ${look.hatch}px);`;
  const style = `background-color:${look.fill};color:${look.text};${hatch}`;
  return h`<span class="badge" style="${style}">${`${look.shape} ${look.label} · ${index} ${formatNumber(cpk, 2)}`}</span>`;
}

function normalityText(s: VariableSnapshot): Html {
  const n = s.result.normality;
  if (n === undefined || n === null) {
    return h`—`;
  }
  if (!n.performed) {
    return h`${orDash(n.note)}`;
  }
  const head = `A²* = ${formatNumber(n.a2star, 3)} (порог 0,752) — нормальность `;
  if (!n.normal && isNonNormal(s.result.capabilityModel)) {
    return h`${head}<b>ОТКЛОНЯЕТСЯ</b> (индексы — по модели распределения)`;
  }
  return n.normal ? h`${head}не отклоняется` : h`${head}<b>ОТКЛОНЯЕТСЯ</b> (индексы и ppm условны, §4.12)`;
}

export function spcPrintHtml(s: VariableSnapshot, images: PrintImages, voided?: VoidMark): string {
  const r = s.result;
  const meta = readMeta(s.meta);
  // The tolerance with the characteristic's decimals; levels and limits one finer; indices with 2.
  const dp = snapshotDecimals(s);
  const numTol = (v: number | null | undefined) => formatNumber(v, dp);
  const num3 = (v: number | null | undefined) => formatNumber(v, computedDecimals(dp));
  const num2 = (v: number | null | undefined) => formatNumber(v, 2);
  const subgroupChart = s.chartType !== "XMR";
  const upper = subgroupChart ? "X̿" : "X̄";
  const d = r.rLabel ?? RANGE_LABELS[s.chartType] ?? "R";
  const sec = new SectionCounter();
  const body: Html[] = [];

  body.push(
    sec.section("Паспорт документа", chartPassport(meta, chartName(s.chartType, r.n ?? s.subgroups?.[0]?.length ?? 1))),
  );

  body.push(
    sec.section(
      "Параметры контролируемого признака",
      rows([
        { label: "Параметр", value: paramText(s.paramName, s.unit), wide: true },
        { label: "Точек", value: String(r.xValues?.length ?? 0) },
        { label: "Номинал", value: numTol(s.tolerances?.nominal) },
        { label: "Поле допуска", value: `${numTol(s.tolerances?.lsl)} … ${numTol(s.tolerances?.usl)}` },
      ]),
    ),
  );

  const charts: Html[] = [chartImages(images.chart, images.histogram)];
  if (s.events !== undefined && s.events.length > 0) {
    charts.push(subBar("3а. События процесса"));
    charts.push(box(h`${s.events.map((e) => h`<div>${eventLine(e)}</div>`)}`, "list"));
  }
  body.push(sec.section("Контрольные карты", charts));

  const left: Row[] = [
    { label: `${upper} (CL)`, value: num3(r.xBar) },
    { label: "UCL(x)", value: num3(r.uclX) },
    { label: "LCL(x)", value: num3(r.lclX) },
    { label: "σ̂", value: num3(r.sigmaHat) },
    { label: "Точек вне границ", value: String(r.outOfLimitsX?.length ?? 0) },
  ];
  const right: Row[] = [
    { label: `${d}̄ (CL)`, value: num3(r.rBar) },
    { label: `UCL(${d})`, value: num3(r.uclR) },
    { label: `LCL(${d})`, value: r.lclR === null || r.lclR === undefined ? "нет (D3=0)" : num3(r.lclR) },
    { label: "Точек вне границ", value: String(r.outOfLimitsR?.length ?? 0) },
  ];
  const figures: Html[] = [
    columns([
      { head: `Карта ${upper} — положение процесса`, items: left },
      { head: `Карта ${d} — разброс процесса`, items: right },
    ]),
  ];
  const hits = [
    ...(r.ruleHitsX ?? []).map((hit) => ruleLine(hit, "X")),
    ...(r.ruleHitsR ?? []).map((hit) => ruleLine(hit, d)),
  ];
  if (hits.length > 0) {
    figures.push(box(h`${hits.map((line) => h`<div>${line}</div>`)}`, "list"));
  }
  figures.push(box(`Контрольные ${limitsOrigin(s)}`, "list"));
  body.push(sec.section("Расчётные показатели", figures));

  const graded = gradedIndex(r);
  const model = r.capabilityModel;
  body.push(
    sec.section(
      "Оценка стабильности и воспроизводимости",
      rows([
        { label: "Cp", value: num2(r.cp) },
        { label: "Cpk", value: num2(r.cpk) },
        { label: "Pp", value: num2(r.pp) },
        { label: "Ppk", value: num2(r.ppk) },
        { label: "ppm (ожид.)", value: num2(r.ppmExpected) },
        { label: "Статус процесса", value: statusBadge(r.status, graded.value, graded.index), wide: true },
        { label: "Нормальность", value: normalityText(s), wide: true },
        ...(model !== undefined && model !== null
          ? modelFigures(model).map((f) => ({ label: f.label, value: f.value, wide: true }))
          : []),
      ]),
    ),
  );

  if (typeof r.conclusion === "string" && r.conclusion.trim() !== "") {
    body.push(sec.section("Заключение", paragraph(r.conclusion)));
  }
  body.push(sec.section("Подписи", signatures(meta)));

  return printDocument({
    title: windowTitle("Протокол ", meta, s.paramName),
    heading: "ПРОТОКОЛ статистического управления процессом",
    subline: `АО «Зельвор» · ${numberAndDate(meta)}`,
    body,
    voided,
    anchor: s.auditAnchor,
  });
}
