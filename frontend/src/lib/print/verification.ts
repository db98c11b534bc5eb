// The printed calculation verification report (A4): installation facts with
// the checksums against the build's manifest, then the table of certified
// cases with their log relative errors and verdicts.
import type { VerificationCase, VerificationReport } from "../../api/verification";
import { EMPTY, SectionCounter, box, h, printDocument, rows, type Html } from "./frame";

const PASSED = "пройдено";
const FAILED = "НЕ ПРОЙДЕНО";

const verdictCell = (ok: boolean) => (ok ? PASSED : FAILED);
const comma = (text: string | null) => (text === null ? "—" : text.replace(".", ","));
const lre = (v: number | null) => (v === null ? "—" : v.toFixed(1).replace(".", ","));

function caseRows(cases: readonly VerificationCase[]): Html[] {
  const out: Html[] = [];
  let group: string | null = null;
  for (const c of cases) {
    if (c.group !== group) {
      group = c.group;
      out.push(h`<tr class="op"><td colspan="7">${c.group}</td></tr>`);
    }
    const note = c.note !== "" ? h`<div class="note warn">${c.note}</div>` : null;
    out.push(
      h`<tr><td>${c.name}</td><td>${c.quantity}${note}</td><td class="n">${comma(c.certified)}</td><td class="n">${comma(c.computed)}</td><td class="n">${lre(c.lre)}</td><td>${c.required}</td><td>${verdictCell(c.passed)}</td></tr>`,
    );
  }
  return out;
}

/** The complete printable page of a verification report. */
export function verificationPrintHtml(r: VerificationReport): string {
  const inst = r.installation;
  const s = new SectionCounter();
  const total = r.casesPassed + r.casesFailed;
  const verdict = r.passed
    ? box(
        `Проверка пройдена: ${r.casesPassed} из ${total} примеров в пределах требований, установка совпадает с манифестом.`,
      )
    : box(
        `Проверка НЕ пройдена: не пройдено примеров — ${r.casesFailed} из ${total}; несоответствий установки — ${inst.problems.length}.`,
        "warn",
      );
  const files = inst.files.map(
    (f) =>
      h`<tr><td>${f.name}</td><td class="hash">${f.sha256}</td><td class="hash">${f.expected ?? "нет в манифесте"}</td><td>${verdictCell(f.ok)}</td></tr>`,
  );
  const problems =
    inst.problems.length === 0
      ? null
      : box(h`<b>Несоответствия установки:</b>${inst.problems.map((p) => h`<div>${p}</div>`)}`, "warn");
  const body = [
    verdict,
    s.section("Установка (IQ)", [
      rows([
        { label: "Версия", value: inst.version },
        { label: "Коммит", value: inst.commit },
        { label: "Тип сборки", value: inst.buildType },
        { label: "Компилятор", value: inst.compiler },
        { label: "ОС", value: inst.os },
        { label: "SQLite", value: inst.sqliteVersion },
        { label: "Версия схемы БД", value: String(inst.schemaVersion) },
        { label: "Время (UTC)", value: r.ranAt },
        { label: "Пользователь", value: r.user },
        { label: "Длительность", value: `${r.durationMs} мс` },
        { label: "Манифест", value: inst.manifest, wide: true },
      ]),
      h`<table class="grid small"><thead><tr><th>Файл</th><th>SHA-256 сейчас</th><th>SHA-256 по манифесту</th><th>Итог</th></tr></thead><tbody>${files}</tbody></table>`,
      problems ?? EMPTY,
    ]),
    s.section(
      "Расчёты (OQ)",
      h`<table class="grid small"><thead><tr><th>Пример</th><th>Величина</th><th>Аттестованное</th><th>Вычислено</th><th>LRE</th><th>Требование</th><th>Итог</th></tr></thead><tbody>${caseRows(r.cases)}</tbody></table>
<p class="note">LRE = −log₁₀(|x − c| / |c|), не более 15; при c = 0 — −log₁₀|x|.</p>`,
    ),
  ];
  return printDocument({
    title: `Проверка расчётов ${r.ranAt}`,
    heading: "Отчёт о проверке расчётов (IQ/OQ)",
    subline: `ПК «Kvarta» ${inst.version} · ${r.ranAt} · ${r.user}`,
    body,
  });
}
