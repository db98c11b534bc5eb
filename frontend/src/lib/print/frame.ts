// The frame every printed protocol shares: an A4 page with a toolbar that is
// hidden in print, the void watermark and bar, numbered section bars,
// label/value rows in two columns and the signature block. Every text that
// goes into the page passes through `esc`; the builders put together only
// fixed markup and escaped texts.
import { auditAnchorText } from "../audit-anchor";
import { NO_VALUE } from "../numbers";
import type { ProtocolMeta, VoidMark } from "../snapshot";

/** Markup that is safe to insert as it is (fixed tags and escaped texts). */
export type Html = { readonly html: string };

const ESCAPES: Readonly<Record<string, string>> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" };

/** The text with ampersands, angle brackets and double quotes escaped. */
export function esc(text: string): string {
  return text.replace(/[&<>"]/g, (c) => ESCAPES[c] ?? c);
}

/** Joins texts (escaped) and markup pieces into markup. */
export function h(
  strings: TemplateStringsArray,
  ...parts: (string | number | Html | Html[] | null | undefined)[]
): Html {
  let out = strings[0] ?? "";
  parts.forEach((part, i) => {
    out += piece(part) + (strings[i + 1] ?? "");
  });
  return { html: out };
}

function piece(part: string | number | Html | Html[] | null | undefined): string {
  if (part === null || part === undefined) {
    return "";
  }
  if (Array.isArray(part)) {
    return part.map((p) => p.html).join("");
  }
  if (typeof part === "object") {
    return part.html;
  }
  return esc(String(part));
}

export const EMPTY: Html = { html: "" };

/** A text, or "—" when it is blank. */
export function orDash(text: string | null | undefined): string {
  return typeof text === "string" && text.trim() !== "" ? text : NO_VALUE;
}

/** A protocol date as dd.mm.yyyy (a yyyy-mm-dd text is turned round; others stay as typed). */
export function showDate(date: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date.trim());
  return m === null ? date : `${m[3]}.${m[2]}.${m[1]}`;
}

/** The red bar's text of a voided protocol; empty while it is in force. */
export function voidNotice(v: VoidMark | undefined): string {
  const at = v?.voidedAt?.trim() ?? "";
  if (v === undefined || at === "") {
    return "";
  }
  let text = `⛔ ПРОТОКОЛ АННУЛИРОВАН ${v.voidedAt}`;
  if (v.voidedBy !== undefined && v.voidedBy.trim() !== "") {
    text += ` · ${v.voidedBy}`;
  }
  if (v.voidReason !== undefined && v.voidReason.trim() !== "") {
    text += ` · причина: ${v.voidReason}`;
  }
  return `${text} — документ недействителен, использованию не подлежит`;
}

/** Numbers the sections of one protocol in the order they are written. */
export class SectionCounter {
  private n = 0;

  section(title: string, body: Html | Html[]): Html {
    this.n += 1;
    return h`<section class="sec"><h2 class="bar">${`${this.n}. ${title}`}</h2>${body}</section>`;
  }
}

/** A sub-section bar inside a section, such as "3а. События процесса". */
export function subBar(title: string): Html {
  return h`<h3 class="subbar">${title}</h3>`;
}

export interface Row {
  label: string;
  value: string | Html;
  /** Spans both columns (a long value). */
  wide?: boolean;
}

function kv(r: Row): Html {
  return h`<div class="${r.wide === true ? "kv wide" : "kv"}"><span class="l">${r.label}</span><span class="v">${r.value}</span></div>`;
}

/** Label/value rows laid out in two columns. */
export function rows(items: Row[]): Html {
  const cells = items.map(kv);
  return h`<div class="kvs">${cells}</div>`;
}

/** The passport of a control-chart protocol: who, where, which part, and the chart's name. */
export function chartPassport(meta: ProtocolMeta, chartName: string): Html {
  return rows([
    { label: "Контролёр", value: orDash(meta.operator) },
    { label: "Цех", value: orDash(meta.workshop) },
    { label: "Изделие", value: orDash(meta.partName) },
    { label: "Чертёж №", value: orDash(meta.drawingNo) },
    { label: "Партия №", value: orDash(meta.batchNo) },
    { label: "Тип карты", value: chartName },
  ]);
}

/** Two columns, each with its head and its label/value rows. */
export function columns(cols: { head: string; items: Row[] }[]): Html {
  const parts = cols.map((c) => {
    const items = c.items.map(kv);
    return h`<div class="col"><div class="colhead">${c.head}</div>${items}</div>`;
  });
  return h`<div class="cols">${parts}</div>`;
}

/** A framed note, e.g. a warning. */
export function box(content: Html | string, kind: "warn" | "list" | "plain" = "plain"): Html {
  return h`<div class="${`box box-${kind}`}">${content}</div>`;
}

export function paragraph(text: string): Html {
  return h`<p class="text">${text}</p>`;
}

/** A PNG image when the data URL holds one; null otherwise. */
export function image(dataUrl: string | undefined, alt: string, cls: string): Html | null {
  if (typeof dataUrl !== "string" || !dataUrl.startsWith("data:image/") || !dataUrl.includes(",")) {
    return null;
  }
  return h`<img class="${cls}" src="${dataUrl}" alt="${alt}">`;
}

export const NO_CHART = "(график недоступен)";

export const DEFAULT_AUTHOR_ROLE = "Инженер по качеству";
export const DEFAULT_CHECKER_ROLE = "Директор по качеству";
const BLANK = "______________";

function role(text: string | undefined, fallback: string): string {
  return text !== undefined && text.trim() !== "" ? text : fallback;
}

/** The signature block: the author and the checker side by side. */
export function signatures(meta: ProtocolMeta): Html {
  const who = (name: string | undefined) => (name !== undefined && name.trim() !== "" ? name : BLANK);
  return h`<div class="signs">
<div class="sign"><div>Исследование провёл: <b>${role(meta.signAuthorRole, DEFAULT_AUTHOR_ROLE)}</b></div><div class="line">${`${BLANK} / ${who(meta.operator)}`}</div></div>
<div class="sign"><div>Проверил: <b>${role(meta.signCheckerRole, DEFAULT_CHECKER_ROLE)}</b></div><div class="line">${`${BLANK} / ${who(meta.signCheckerName)}`}</div></div>
</div>`;
}

export const PRINT_BUTTON_ID = "kv-print";
export const CLOSE_BUTTON_ID = "kv-close";

const HINT =
  "В окне печати выберите принтер «Сохранить как PDF» (или «Microsoft Print to PDF»), чтобы получить файл PDF.";

const STYLE = `
@page { size: A4 portrait; margin: 14mm; }
* { box-sizing: border-box; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
html, body { margin: 0; background: #fff; color: #111; }
body { font-family: "DejaVu Sans", system-ui, "Segoe UI", Arial, sans-serif; font-size: 9.5pt; line-height: 1.35; }
.toolbar { position: sticky; top: 0; z-index: 20; display: flex; flex-wrap: wrap; align-items: center; gap: 8px;
  padding: 8px 12px; background: #3A4150; color: #fff; font-size: 14px; }
.toolbar button { min-height: 44px; min-width: 44px; padding: 0 16px; border: 1px solid #fff; border-radius: 6px;
  background: #fff; color: #3A4150; font: inherit; font-weight: bold; cursor: pointer; }
.toolbar button.secondary { background: transparent; color: #fff; }
.toolbar .hint { flex: 1 1 280px; opacity: 0.9; }
.page { width: 182mm; margin: 0 auto; padding: 6mm 0 10mm; position: relative; }
@media screen { body { background: #E8EAED; } .page { background: #fff; padding: 14mm; width: 210mm; margin: 12px auto;
  box-shadow: 0 1px 4px rgba(0,0,0,.25); } }
@media print { .toolbar { display: none; } .page { width: auto; padding: 0; margin: 0; } }
h1 { margin: 0; font-size: 14pt; text-align: center; }
.sub { margin: 1mm 0 3mm; text-align: center; color: #555; }
.void-bar { margin: 0 0 3mm; padding: 2mm 3mm; background: #C0392B; color: #fff; font-weight: bold; text-align: center; }
.watermark { position: fixed; top: 50%; left: 50%; z-index: 10; transform: translate(-50%, -50%) rotate(-35deg);
  font-size: 60pt; font-weight: bold; letter-spacing: 2pt; color: rgba(192, 57, 43, 0.16); white-space: nowrap;
  pointer-events: none; }
.sec { margin: 0 0 2.5mm; }
.bar { margin: 3mm 0 1.5mm; padding: 1.2mm 2.5mm; background: #3A4150; color: #fff; font-size: 10pt; font-weight: bold;
  break-after: avoid; page-break-after: avoid; }
.subbar { margin: 2mm 0 1mm; padding: 0.8mm 2.5mm; background: #E8EAED; color: #3A4150; font-size: 9.5pt; }
.kvs { display: grid; grid-template-columns: 1fr 1fr; column-gap: 8mm; row-gap: 0.8mm; }
.kv { display: flex; gap: 3mm; align-items: baseline; break-inside: avoid; }
.kv.wide { grid-column: 1 / -1; }
.kv .l { flex: 0 0 38mm; color: #555; }
.kv .v { flex: 1 1 auto; font-weight: bold; overflow-wrap: anywhere; }
.cols { display: grid; grid-template-columns: 1fr 1fr; column-gap: 8mm; }
.colhead { margin-bottom: 1mm; padding: 0.8mm 2mm; background: #E8EAED; color: #3A4150; font-weight: bold; text-align: center; }
.col .kv { padding: 0.3mm 0; }
.box { margin: 2mm 0 0; padding: 1.5mm 2.5mm; border: 1px solid #D5D9E0; break-inside: avoid; }
.box-warn { border-color: #C0392B; background: #FDECEA; color: #8E2A20; font-weight: bold; }
.box-list div + div { margin-top: 0.8mm; }
.text { margin: 0; white-space: pre-wrap; }
.charts { display: flex; gap: 3mm; align-items: flex-start; }
.charts .chart { flex: 1 1 auto; min-width: 0; width: 62%; }
.charts .hist { flex: 0 0 35%; width: 35%; }
.charts img { display: block; max-width: 100%; max-height: 95mm; height: auto; margin: 0 auto; border: 1px solid #D5D9E0; object-fit: contain; }
.charts .one { width: 100%; }
.nochart { padding: 8mm 0; border: 1px dashed #D5D9E0; color: #555; text-align: center; }
.badge { display: inline-block; padding: 0.6mm 2.5mm; border-radius: 1mm; font-weight: bold; white-space: nowrap; }
.verdict { margin: 0 0 1.2mm; }
.signs { display: grid; grid-template-columns: 1fr 1fr; column-gap: 10mm; margin-top: 2mm; break-inside: avoid; }
.sign .line { margin-top: 7mm; }
table.grid { width: 100%; border-collapse: collapse; font-size: 8.5pt; break-inside: auto; }
table.grid th, table.grid td { padding: 0.6mm 1.2mm; border: 1px solid #D5D9E0; }
table.grid th { background: #E8EAED; color: #3A4150; font-weight: bold; text-align: center; }
table.grid col.num { width: 20mm; }
table.grid.sum { table-layout: fixed; }
table.grid.sum col.name { width: 62mm; }
table.grid.sum col.val { width: 24mm; }
table.grid td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
table.grid tr.calc td { background: #F2F4F7; font-weight: bold; }
table.grid tr.op td { background: #E8EAED; font-weight: bold; }
table.grid.small { font-size: 7pt; }
table.grid.small th, table.grid.small td { padding: 0.4mm 0.8mm; }
table.grid td.hash { font-family: "DejaVu Sans Mono", monospace; font-size: 6pt; word-break: break-all; }
.note { margin: 1mm 0 0; color: #333; }
.note.warn { color: #8E2A20; font-weight: bold; }
.anchor { margin: 3mm 0 0; color: #555; font-size: 8pt; font-family: "DejaVu Sans Mono", monospace; }
`;

/**
 * A complete printable page: title, heading, sub-line, the void marks when
 * the protocol is voided, the body, and the audit anchor when the protocol
 * has one.
 */
export function printDocument(parts: {
  title: string;
  heading: string;
  subline: string;
  body: Html[];
  voided?: VoidMark;
  anchor?: unknown;
}): string {
  const anchorText = auditAnchorText(parts.anchor);
  const anchor = anchorText === "" ? EMPTY : h`<p class="anchor">${anchorText}</p>`;
  const notice = voidNotice(parts.voided);
  const marks =
    notice === ""
      ? EMPTY
      : h`<div class="watermark" aria-hidden="true">АННУЛИРОВАН</div><div class="void-bar" role="alert">${notice}</div>`;
  const doc = h`<!doctype html>
<html lang="ru">
<head>
<meta charset="utf-8">
<title>${parts.title}</title>
<style>${{ html: STYLE }}</style>
</head>
<body>
<div class="toolbar"><button type="button" id="${PRINT_BUTTON_ID}">Печать / Сохранить PDF</button><button type="button" class="secondary" id="${CLOSE_BUTTON_ID}">Закрыть</button><span class="hint">${HINT}</span></div>
<main class="page">
<h1>${parts.heading}</h1>
<div class="sub">${parts.subline}</div>
${marks}
${parts.body}
${anchor}
</main>
</body>
</html>
`;
  return doc.html;
}

function text(v: unknown): string {
  return typeof v === "string" ? v : "";
}

/** The passport of a stored snapshot with every member a text (old or damaged snapshots may lack some). */
export function readMeta(m: Partial<Record<keyof ProtocolMeta, unknown>> | undefined): ProtocolMeta {
  const meta: ProtocolMeta = {
    protocolNo: text(m?.protocolNo),
    date: text(m?.date),
    operator: text(m?.operator),
    workshop: text(m?.workshop),
    partName: text(m?.partName),
    drawingNo: text(m?.drawingNo),
    batchNo: text(m?.batchNo),
  };
  for (const key of ["signAuthorRole", "signCheckerRole", "signCheckerName"] as const) {
    if (typeof m?.[key] === "string") {
      meta[key] = m[key];
    }
  }
  return meta;
}

/** "Протокол " + the number, or the parameter without one. */
export function windowTitle(prefix: string, meta: ProtocolMeta, paramName: string): string {
  return `${prefix}${meta.protocolNo.trim() !== "" ? meta.protocolNo : paramName}`;
}

/** The sub-line's "№ <number or —> · <date>". */
export function numberAndDate(meta: ProtocolMeta): string {
  return `№ ${orDash(meta.protocolNo)} · ${orDash(showDate(meta.date))}`;
}
