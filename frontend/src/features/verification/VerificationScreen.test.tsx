// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import type { VerificationReport } from "../../api/verification";
import { verificationPrintHtml } from "../../lib/print";
import { jsonResponse } from "../../testing/fake-fetch";
import { click, getButton, getText, mount, queryText, settle } from "../../testing/dom";
import { VerificationScreen } from "./VerificationScreen";

const report: VerificationReport = {
  passed: false,
  ranAt: "2026-12-16T08:00:00Z",
  user: "Петрова",
  durationMs: 412,
  installation: {
    version: "0.1.0",
    commit: "abc123",
    buildType: "Release",
    compiler: "GNU 12.2.0",
    os: "Debian GNU/Linux 12 (bookworm)",
    sqliteVersion: "3.40.1",
    schemaVersion: 14,
    manifest: "/opt/kvarta/kvarta.manifest",
    files: [{ name: "kvarta", sha256: "aa", expected: "bb", ok: false }],
    problems: ["Файл kvarta отличается от манифеста сборки"],
  },
  cases: [
    {
      group: "NIST StRD: описательные статистики",
      name: "Lew",
      quantity: "среднее",
      certified: "-177.435000000000",
      computed: "-177.435000000000",
      lre: 15,
      required: "LRE ≥ 9",
      passed: true,
      note: "",
    },
    {
      group: "NIST StRD: однофакторный дисперсионный анализ",
      name: "SiRstv",
      quantity: "F",
      certified: "1.18046237440255",
      computed: null,
      lre: null,
      required: "LRE ≥ 9",
      passed: false,
      note: "аттестованное значение не прочитано: «1,18x»",
    },
  ],
  casesPassed: 1,
  casesFailed: 1,
};

describe("verification screen", () => {
  it("says when the suite never ran, runs it and shows each case with its verdict", async () => {
    const { container, calls } = await mount(<VerificationScreen />, {
      "GET /api/verification": () => jsonResponse(404, { error: "Проверка расчётов ещё не выполнялась" }),
      "POST /api/verification": () => jsonResponse(200, report),
    });
    await settle();
    getText(container, "Проверка на этой базе данных ещё не выполнялась.");
    expect(getButton(container, "Печать (A4)").disabled).toBe(true);

    await click(getButton(container, "Выполнить проверку"));
    expect(calls.map((c) => `${c.method} ${c.path}`)).toEqual(["GET /api/verification", "POST /api/verification"]);
    getText(container, "Проверка НЕ пройдена — см. отмеченные строки.");
    getText(container, "Файл kvarta отличается от манифеста сборки");
    const lew = getText(container, "-177,435000000000").closest("tr");
    expect(lew?.getAttribute("data-passed")).toBe("yes");
    const failed = getText(container, "аттестованное значение не прочитано: «1,18x»").closest("tr");
    expect(failed?.getAttribute("data-passed")).toBe("no");
    expect(failed?.textContent).toContain("✖ Не пройдено");
    expect(queryText(container, "Проверка на этой базе данных ещё не выполнялась.")).toBeNull();
  });

  it("prints every case and the installation's problems, escaped", () => {
    const html = verificationPrintHtml({ ...report, user: "<b>Петрова</b>" });
    expect(html).toContain("Проверка НЕ пройдена: не пройдено примеров — 1 из 2; несоответствий установки — 1.");
    expect(html).toContain("&lt;b&gt;Петрова&lt;/b&gt;");
    expect(html).not.toContain("<b>Петрова</b>");
    expect(html).toContain("<td>SiRstv</td><td>F");
    expect(html).toContain("НЕ ПРОЙДЕНО");
  });
});
