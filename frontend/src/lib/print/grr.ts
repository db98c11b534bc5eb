// The printed protocol of a gauge R&R study (average and range, ANOVA, or the
// quick range method). Texts and the collection sheet follow the GRR workbook.
import type { CollectionSheet, GrrCrossedResult, GrrRangeResult } from "../../api/msa";
import { formatNumber, formatShort } from "../numbers";
import { operatorLetter } from "../operators";
import type { GrrSnapshot, GrrStudy, VoidMark } from "../snapshot";
import { VERDICT_LOOK, isVerdict } from "../verdict";
import {
  SectionCounter,
  h,
  numberAndDate,
  orDash,
  paragraph,
  printDocument,
  readMeta,
  rows,
  signatures,
  windowTitle,
  type Html,
  type Row,
} from "./frame";
import { paramText } from "./spc";
import type { PrintImages } from "./types";

const METHOD_NAMES: Readonly<Record<string, string>> = {
  ARM: "Метод средних и размахов (ГОСТ Р 51814.5, п. 6.2)",
  ANOVA: "Дисперсионный анализ ANOVA (MSA-4)",
  RANGE: "Метод размахов — быстрая приёмка (MSA-4)",
};

export const NO_RAW_DATA = "Сырые измерения в снимке отсутствуют.";

const num4 = (v: number | null | undefined) => formatNumber(v, 4);
/** A raw measurement as entered: the shortest decimal that reads back to it, with a comma. */
export function raw(v: number | null | undefined): string {
  if (typeof v !== "number" || !Number.isFinite(v)) {
    return formatShort(v);
  }
  const t = String(v);
  return t.includes("e") ? formatShort(v) : t.replace(".", ",");
}

/** The trimmed name of operator j when one was given, else its letter. */
function operatorName(names: readonly string[] | undefined, j: number): string {
  const name = names?.[j];
  return typeof name === "string" && name.trim() !== "" ? name.trim() : operatorLetter(j);
}

/** "Оператор A", or "A — <name>" when a name was given. */
export function operatorTitle(names: readonly string[] | undefined, j: number): string {
  const letter = operatorLetter(j);
  const name = operatorName(names, j);
  return name === letter ? `Оператор ${letter}` : `${letter} — ${name}`;
}

/** "A — <name> · B · C" when any name was given; empty otherwise. */
export function operatorLegend(names: readonly string[] | undefined, operators: number): string {
  let named = false;
  const items: string[] = [];
  for (let j = 0; j < operators; j++) {
    const letter = operatorLetter(j);
    const name = operatorName(names, j);
    if (name !== letter) {
      named = true;
      items.push(`${letter} — ${name}`);
    } else {
      items.push(letter);
    }
  }
  return named ? items.join(" · ") : "";
}

function isRange(study: GrrStudy): boolean {
  return study.method === "RANGE" || study.result?.method === "RANGE";
}

function hasTolerance(study: GrrStudy): boolean {
  return typeof study.usl === "number" && typeof study.lsl === "number";
}

/** "<p> деталей × 2 оператора × 1 замер" or "<p> деталей × <o> оператора × <r> повтора". */
export function schemeText(study: GrrStudy): string {
  if (isRange(study)) {
    const parts = study.a?.length ?? study.b?.length;
    return parts === undefined ? "—" : `${parts} деталей × 2 оператора × 1 замер`;
  }
  const sheet = (study.result as GrrCrossedResult).sheet;
  const first = study.data?.[0];
  const p = study.data?.length ?? sheet?.parts;
  const o = first?.length ?? sheet?.operators;
  const r = first?.[0]?.length ?? sheet?.trials;
  return p === undefined || o === undefined || r === undefined ? "—" : `${p} деталей × ${o} оператора × ${r} повтора`;
}

function toleranceText(study: GrrStudy): string {
  if (hasTolerance(study)) {
    return `${raw(study.lsl)} … ${raw(study.usl)}`;
  }
  return isRange(study) ? "не задан — заключение о пригодности невозможно" : "не задан — оценка только по TV";
}

function rangeTable(study: GrrStudy, result: GrrRangeResult): Html {
  const a = study.a ?? [];
  const b = study.b ?? [];
  if (a.length === 0 || b.length === 0) {
    return paragraph(NO_RAW_DATA);
  }
  const lines = a.map(
    (va, i) =>
      h`<tr><td class="n">${i + 1}</td><td class="n">${raw(va)}</td><td class="n">${raw(b[i])}</td><td class="n">${num4(
        b[i] === undefined ? null : Math.abs(va - (b[i] as number)),
      )}</td></tr>`,
  );
  return h`<table class="grid"><thead><tr><th>Деталь</th><th>Оператор A</th><th>Оператор B</th><th>|A−B|</th></tr></thead><tbody>${lines}<tr class="calc"><td colspan="3">R̄ (средний размах)</td><td class="n">${num4(result.rBar)}</td></tr></tbody></table>`;
}

function calcRow(name: string, values: readonly number[], total: number | null): Html {
  const cells = values.map((v) => h`<td class="n">${num4(v)}</td>`);
  return h`<tr class="calc"><td>${name}</td>${cells}<td class="n">${total === null ? "" : num4(total)}</td></tr>`;
}

function sumTable(lines: Html[]): Html {
  return h`<table class="grid sum"><colgroup><col class="name"><col class="val"><col></colgroup><tbody>${lines}</tbody></table>`;
}

function summaryLine(name: string, value: number, note = ""): Html {
  return h`<tr><td>${name}</td><td class="n">${num4(value)}</td><td>${note}</td></tr>`;
}

/** The MSA-4 collection sheet: the data form with its summary lines and checks. */
function collectionSheet(sheet: CollectionSheet, names: readonly string[] | undefined): Html {
  const P = sheet.parts;
  const small = P > 6 ? "grid small" : "grid";
  const head = h`<tr><th>Оператор / замер</th>${Array.from({ length: P }, (_, i) => h`<th>${`Деталь ${i + 1}`}</th>`)}<th>Среднее</th></tr>`;
  const body: Html[] = [];
  for (const op of sheet.ops) {
    body.push(h`<tr class="op"><td colspan="${P + 2}">${operatorTitle(names, op.index)}</td></tr>`);
    op.trials.forEach((trial, k) => {
      const cells = trial.map((v) => h`<td class="n">${raw(v)}</td>`);
      body.push(h`<tr><td>${`Замер ${k + 1}`}</td>${cells}<td></td></tr>`);
    });
    body.push(calcRow("Среднее X̄", op.means, op.mean));
    body.push(calcRow("Размах R", op.ranges, op.rangeAvg));
  }
  body.push(calcRow("Среднее по детали X̄p", sheet.partMeans, sheet.xBarBar));
  body.push(calcRow("Средний размах по детали R̄", sheet.partRanges, sheet.rBarBar));

  const out: Html[] = [h`<table class="${small}"><thead>${head}</thead><tbody>${body}</tbody></table>`];
  const legend = operatorLegend(names, sheet.operators);
  if (legend !== "") {
    out.push(h`<p class="note">${`Контролёры: ${legend}`}</p>`);
  }

  const r = sheet.trials;
  const lines: Html[] = [
    summaryLine("X̿ (общее среднее):", sheet.xBarBar),
    summaryLine("R̄̄ (средний размах):", sheet.rBarBar),
    summaryLine("X̄_DIFF (размах средних операторов):", sheet.xDiff),
    summaryLine("R_p (размах средних по деталям):", sheet.rp),
    summaryLine("UCL_R = D4 · R̄̄:", sheet.uclR, `D4 = ${raw(sheet.d4)} (повторов: ${r})`),
  ];
  const checks: Html[] = [];
  if (sheet.outOfCtl.length > 0) {
    const cells = sheet.outOfCtl.map(([part, op]) => `деталь ${part + 1} / оператор ${operatorLetter(op)}`).join("; ");
    checks.push(
      h`<p class="note warn">${`Размах превышает UCL_R в ячейках: ${cells} — повторные измерения этих деталей выполнить заново (MSA-4)`}</p>`,
    );
  }
  const limits: Html[] = [
    summaryLine("UCL(x) = X̿ + A₂ · R̄̄:", sheet.uclX, `A₂ = ${raw(sheet.a2)} (повторов: ${r})`),
    summaryLine("LCL(x) = X̿ − A₂ · R̄̄:", sheet.lclX),
  ];
  let note = `Границы карты средних очерчивают разброс измерительной системы. В отличие от контрольной карты процесса, средние по деталям ДОЛЖНЫ выходить за эти границы: вне границ ${sheet.partsOutsideX} из ${P} — система различает детали по величине параметра.`;
  const few = sheet.partsOutsideX < Math.floor(P / 2);
  if (few) {
    note +=
      " Вне границ меньше половины деталей — разрешающей способности системы недостаточно для различения деталей (MSA-4).";
  }
  out.push(h`<p class="note"><b>Сводка листа сбора:</b></p>`);
  out.push(sumTable(lines));
  out.push(...checks);
  out.push(sumTable(limits));
  out.push(h`<p class="${few ? "note warn" : "note"}">${note}</p>`);
  out.push(
    h`<p class="note">${`Константы MSA-4: K₁ = ${raw(sheet.k1)} (повторов ${r}) · K₂ = ${raw(sheet.k2)} (операторов ${sheet.operators}) · K₃ = ${raw(sheet.k3)} (деталей ${P}) · D4 = ${raw(sheet.d4)} · A₂ = ${raw(sheet.a2)}`}</p>`,
  );
  return h`${out}`;
}

function componentRow(name: string, sigma: number, pct: number | null): Html {
  return h`<tr><td>${name}</td><td class="n">${num4(sigma)}</td><td class="n">${pct === null ? "" : num4(pct)}</td></tr>`;
}

function components(r: GrrCrossedResult): Html {
  const lines: Html[] = [
    componentRow("Сходимость (EV) · %EV = 100 · EV / TV", r.ev, r.pctEv),
    componentRow("Воспроизводимость — изменчивость оператора (AV) · %AV = 100 · AV / TV", r.av, r.pctAv),
  ];
  if (r.int > 0) {
    lines.push(componentRow("Взаимодействие оператор × деталь (INT) · %INT = 100 · INT / TV", r.int, r.pctInt));
  }
  lines.push(
    componentRow("Сходимость и воспроизводимость (GRR) · %GRR = 100 · GRR / TV", r.grr, r.pctGrr),
    componentRow("Изменчивость образца (PV) · %PV = 100 · PV / TV", r.pv, r.pctPv),
    componentRow("Общая изменчивость (TV) = √(GRR² + PV²)", r.tv, null),
  );
  const out: Html[] = [
    h`<table class="grid"><colgroup><col><col class="num"><col class="num"></colgroup><thead><tr><th>Компонент</th><th>σ</th><th>% к TV</th></tr></thead><tbody>${lines}</tbody></table>`,
  ];
  if (r.method === "ANOVA") {
    out.push(h`<p class="note"><b>Средние квадраты (ANOVA)</b></p>`);
    out.push(
      rows([
        { label: "MS детали", value: num4(r.msParts ?? 0) },
        { label: "MS операторы", value: num4(r.msOperators ?? 0) },
        { label: "MS взаимод.", value: num4(r.msInteraction ?? 0) },
        { label: "MS ошибка", value: num4(r.msError ?? 0) },
      ]),
    );
    if (r.pooled === true) {
      out.push(
        h`<p class="note">Взаимодействие незначимо (MS<sub>ПО</sub> ≤ MS<sub>e</sub>) — объединено с ошибкой.</p>`,
      );
    }
  }
  return h`${out}`;
}

function verdictBadge(base: string, verdict: string | undefined, pct: number | undefined): Html {
  if (verdict === undefined || !isVerdict(verdict)) {
    return h`<div class="verdict">${`${base}: вердикт в снимке отсутствует.`}</div>`;
  }
  const look = VERDICT_LOOK[verdict];
  const style = `background-color:${look.fill};color:${look.text};`;
  return h`<div class="verdict"><span class="badge" style="${style}">${`${look.label} · ${base} · %GRR ${formatNumber(pct, 2)} %`}</span></div>`;
}

const CRITERIA = "< 10 % — годно; 10–30 % — условно; > 30 % — негодно (MSA-4 / ГОСТ Р 51814.5)";

function verdicts(study: GrrStudy): Html {
  const out: Html[] = [];
  const extra: Row[] = [];
  if (isRange(study)) {
    const r = study.result as GrrRangeResult;
    if (r.pctGrrTol === undefined && r.verdictTol === undefined && !hasTolerance(study)) {
      out.push(h`<div class="verdict">Допуск не задан — метод размахов оценивается только по допуску.</div>`);
    } else {
      out.push(verdictBadge("по допуску", r.verdictTol, r.pctGrrTol));
    }
  } else {
    const r = study.result as GrrCrossedResult;
    out.push(verdictBadge("по изменчивости (TV)", r.verdictTv, r.pctGrr));
    if (r.pctGrrTol !== undefined || r.verdictTol !== undefined || hasTolerance(study)) {
      out.push(verdictBadge("по допуску", r.verdictTol, r.pctGrrTol));
    }
    const ndc = r.grr === 0 ? "∞" : String(r.ndcFloor);
    const met = r.ndcOk ? "критерий ndc ≥ 5 выполнен" : "критерий ndc ≥ 5 НЕ выполнен — детали неразличимы системой";
    extra.push({ label: "ndc (число различимых категорий)", value: `${ndc} — ${met}`, wide: true });
  }
  extra.push({ label: "Критерии приёмлемости", value: CRITERIA, wide: true });
  return h`${out}${rows(extra)}`;
}

export function grrPrintHtml(s: GrrSnapshot, images: PrintImages, voided?: VoidMark): string {
  void images; // the gauge protocol carries no picture
  const meta = readMeta(s.meta);
  const study = s.msa;
  const range = isRange(study);
  const sec = new SectionCounter();
  const body: Html[] = [];

  body.push(
    sec.section(
      "Паспорт документа",
      rows([
        { label: "Исследование провёл", value: orDash(meta.operator) },
        { label: "Цех", value: orDash(meta.workshop) },
        { label: "Изделие", value: orDash(meta.partName) },
        { label: "Чертёж №", value: orDash(meta.drawingNo) },
      ]),
    ),
  );

  body.push(
    sec.section(
      "Объект исследования",
      rows([
        { label: "Параметр", value: paramText(s.paramName, s.unit) },
        {
          label: "Средство измерения",
          value:
            typeof study.instrument === "string" && study.instrument.trim() !== ""
              ? study.instrument
              : "— (не привязано к реестру СИ)",
        },
        { label: "Метод", value: METHOD_NAMES[study.method] ?? orDash(study.method) },
        { label: "Схема", value: schemeText(study) },
        { label: "Допуск", value: toleranceText(study) },
      ]),
    ),
  );

  if (range) {
    body.push(sec.section("Результаты измерений", rangeTable(study, study.result as GrrRangeResult)));
  } else {
    const sheet = (study.result as GrrCrossedResult).sheet;
    body.push(
      sec.section(
        "Результаты измерений — лист сбора данных (MSA-4)",
        sheet === null || sheet === undefined
          ? paragraph(NO_RAW_DATA)
          : collectionSheet(sheet, study.operatorNames ?? study.result.operatorNames),
      ),
    );
  }

  if (range) {
    const r = study.result as GrrRangeResult;
    body.push(
      sec.section(
        "Расчёт (метод размахов)",
        rows([
          { label: "Средний размах R̄", value: num4(r.rBar) },
          { label: "d₂*", value: num4(r.d2star) },
          { label: "GRR = R̄/d₂*", value: num4(r.grr) },
        ]),
      ),
    );
  } else {
    body.push(
      sec.section("Компоненты изменчивости измерительной системы", components(study.result as GrrCrossedResult)),
    );
  }

  body.push(sec.section("Заключение о пригодности измерительной системы", verdicts(study)));

  const conclusion = study.conclusion ?? (study.result as GrrCrossedResult).conclusion;
  if (typeof conclusion === "string" && conclusion.trim() !== "") {
    body.push(sec.section("Заключение", paragraph(conclusion)));
  }
  body.push(sec.section("Подписи", signatures(meta)));

  return printDocument({
    title: windowTitle("Протокол GRR ", meta, s.paramName),
    heading: "ПРОТОКОЛ анализа измерительной системы (Gage R&R)",
    subline: `АО «Зельвор» · ГОСТ Р 51814.5-2005 / MSA 4-е изд. · ${numberAndDate(meta)}`,
    body,
    voided,
    anchor: s.auditAnchor,
  });
}
