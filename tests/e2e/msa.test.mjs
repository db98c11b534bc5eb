// The MSA section against the real program: a gauge R&R study typed and
// pasted, remapped, restored from the local draft, saved as an MSA protocol
// and exported; a stability check of an instrument.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { describe, it } from "node:test";
import { DEMO_PIN, GRR_REFERENCE, seedDemo } from "./lib/demo.mjs";
import { signInByRequest, useProgram } from "./lib/session.mjs";

const referenceData = GRR_REFERENCE.map((row) => [row.slice(0, 3), row.slice(3, 6), row.slice(6, 9)]);
const tsv = (rows) => rows.map((r) => r.map((v) => String(v).replace(".", ",")).join("\t")).join("\r\n");

let seeded;
const env = useProgram(async (api) => {
  seeded = await seedDemo(api);
});

async function openMsa() {
  const page = await env.newPage();
  await signInByRequest(page, env.url, seeded.admin.id, DEMO_PIN);
  await page.goto("about:blank"); // a full load: the interface asks who is signed in
  await page.goto(`${env.url}/#/msa`);
  await page.getByRole("tab", { name: "Gage R&R" }).waitFor();
  return page;
}

/** Types a scheme count and leaves the field, as the user does. */
async function setCount(page, label, value) {
  const field = page.getByLabel(label);
  await field.fill(value);
  await field.blur();
}

async function pasteAt(page, cellLabel, text) {
  await page.getByLabel(cellLabel, { exact: true }).focus();
  await page.evaluate((t) => {
    const data = new DataTransfer();
    data.setData("text/plain", t);
    document.activeElement.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
}

const cell = (page, part, head) => page.getByLabel(`Деталь ${part}, ${head}`, { exact: true });

describe("MSA section", () => {
  it("a pasted 10 × 3 × 3 study shows the %GRR and ndc of the program's answer", async () => {
    const page = await openMsa();
    await page.getByRole("button", { name: "Очистить" }).click();
    await setCount(page, "Операторов o (2–3)", "3");
    await setCount(page, "Повторов r (2–3)", "3");
    await pasteAt(page, "Деталь 1, A1", tsv(GRR_REFERENCE));
    await page.getByText("Вставлено строк: 10").waitFor();
    const answer = await env.api.post("/api/msa/grr", { method: "ANOVA", data: referenceData });
    const pct = answer.pctGrr.toFixed(2).replace(".", ",");
    await page.getByText(`%GRR ${pct} %`).first().waitFor();
    await page.getByText(`${answer.ndcOk ? "✓" : "✗"} ndc = ${answer.ndcFloor}`, { exact: true }).waitFor();
    await page.getByText("Средние квадраты (ANOVA) · взаимодействие объединено с ошибкой").waitFor();
    await page.getByText("Лист сбора данных (форма MSA-4) · 10 дет. × 3 оп. × 3 повт.").waitFor();
    await page.getByText(answer.conclusion.split(". ")[0], { exact: false }).first().waitFor();
    await page.context().close();
  });

  it("switching 2 → 3 operators keeps A's and B's values in place; a reload restores the study", async () => {
    const page = await openMsa();
    await page.getByRole("button", { name: "Очистить" }).click();
    await setCount(page, "Операторов o (2–3)", "2");
    await setCount(page, "Повторов r (2–3)", "2");
    await cell(page, 1, "A1").fill("1,1");
    await cell(page, 1, "A2").fill("1,2");
    await cell(page, 1, "B1").fill("2,1");
    await cell(page, 2, "B2").fill("2,2");
    await setCount(page, "Операторов o (2–3)", "3");
    assert.equal(await cell(page, 1, "A1").inputValue(), "1,1");
    assert.equal(await cell(page, 1, "A2").inputValue(), "1,2");
    assert.equal(await cell(page, 1, "B1").inputValue(), "2,1");
    assert.equal(await cell(page, 2, "B2").inputValue(), "2,2");
    assert.equal(await cell(page, 1, "C1").inputValue(), "");
    // A long value widens its column instead of being clipped, on a tablet and on a monitor.
    await cell(page, 3, "C2").fill("10,032917");
    for (const size of [{ width: 1024, height: 600 }, { width: 1920, height: 1080 }]) {
      await page.setViewportSize(size);
      const { scroll, client } = await cell(page, 3, "C2").evaluate((e) => ({ scroll: e.scrollWidth, client: e.clientWidth }));
      assert.ok(scroll <= client, `${size.width}px: the value needs ${scroll}px, the cell shows ${client}px`);
    }
    await cell(page, 3, "C2").fill("");
    await page.getByLabel("Оператор A — ФИО").fill("Петрова Анна Сергеевна");
    await cell(page, 1, "A1 — Петрова").waitFor();
    await page.waitForTimeout(700); // the draft is written 500 ms after the last change

    await page.reload();
    await cell(page, 1, "A1 — Петрова").waitFor();
    assert.equal(await cell(page, 2, "B2").inputValue(), "2,2");
    assert.equal(await page.getByLabel("Операторов o (2–3)").inputValue(), "3");
    await page.context().close();
  });

  it("a draft saved 25 hours ago is discarded on opening", async () => {
    const page = await openMsa();
    // The gauge tab stores its own draft when the page is left: put the old one in while it is closed.
    await page.getByRole("tab", { name: "Стабильность СИ" }).click();
    await page.evaluate(() => {
      const cells = new Array(40).fill("");
      cells[0] = "9,99";
      localStorage.setItem("msa-draft-v1", JSON.stringify({
        method: "ARM", parts: 10, operators: 2, trials: 2, cells, lsl: "", usl: "", paramName: "Старое", unit: "мм",
        characteristicId: null, instrumentId: null, savedAt: Date.now() - 25 * 3600 * 1000,
      }));
    });
    assert.equal(await page.evaluate(() => localStorage.getItem("msa-draft-v1")?.includes("Старое") ?? false), true);
    await page.reload();
    await cell(page, 1, "A1").waitFor();
    assert.equal(await cell(page, 1, "A1").inputValue(), "");
    assert.equal(await page.getByPlaceholder("напр., Длина (габарит)").inputValue(), "");
    assert.equal(await page.evaluate(() => localStorage.getItem("msa-draft-v1")?.includes("Старое") ?? false), false);
    await page.context().close();
  });

  it("saves an MSA protocol even when the number request fails, and exports a workbook", async () => {
    const page = await openMsa();
    await page.getByRole("button", { name: "Очистить" }).click();
    await page.getByLabel("Характеристика из справочника (опц.)").selectOption({ label: "Вал приводной ▸ Токарная чистовая ▸ Длина общая" });
    assert.equal(await page.getByPlaceholder("напр., Длина (габарит)").inputValue(), "Длина общая");
    await setCount(page, "Операторов o (2–3)", "3");
    await setCount(page, "Повторов r (2–3)", "3");
    await pasteAt(page, "Деталь 1, A1", tsv(GRR_REFERENCE));
    await page.getByText("по допуску").first().waitFor();
    await page.route("**/api/protocol/next**", (route) => route.abort());
    const warned = page.waitForEvent("console", (m) => m.text().startsWith("MSA: номер протокола не получен"));
    const download = page.waitForEvent("download");
    await page.getByRole("button", { name: "Протокол XLSX" }).click();
    await warned;
    const saved = await page.getByText(/^Протокол MSA-Цех 1-\d{4}-\d\d-\d{3} — в журнале$/).textContent();
    const number = saved.replace(/^Протокол /, "").replace(/ — в журнале$/, "");
    const file = await download;
    assert.equal(file.suggestedFilename(), `GRR_${number.replace(/\s+/g, "_")}.xlsx`);
    const dir = await mkdtemp(path.join(tmpdir(), "msa-xlsx-"));
    try {
      const target = path.join(dir, "grr.xlsx");
      await file.saveAs(target);
      const title = execFileSync("/usr/bin/python3", ["-c",
        "import openpyxl,sys; ws=openpyxl.load_workbook(sys.argv[1]).active; print(ws.title); print(ws['B5'].value)", target]).toString();
      assert.deepEqual(title.trim().split("\n"), ["Протокол GRR", number]);
    } finally {
      await rm(dir, { recursive: true, force: true });
    }
    const list = await env.api.get("/api/protocols?kind=MSA");
    const entry = list.find((p) => p.protocolNo === number);
    assert.ok(entry, `журнал: ${JSON.stringify(list)}`);
    assert.equal(entry.paramName, "Длина общая");
    assert.equal(entry.partName, "Вал приводной");
    assert.match(entry.status, /^grr-(acceptable|conditional|unacceptable)$/);

    // The same study again: the saved protocol is reused, no second entry.
    await page.unroute("**/api/protocol/next**");
    const again = page.waitForEvent("download");
    await page.getByRole("button", { name: "Протокол XLSX" }).click();
    await again;
    assert.equal((await env.api.get("/api/protocols?kind=MSA")).length, list.length);

    // The printed protocol of the same study: its number and the collection sheet.
    const popup = page.waitForEvent("popup");
    await page.getByRole("button", { name: "Протокол PDF" }).click();
    const print = await popup;
    await print.getByText("Результаты измерений — лист сбора данных (MSA-4)").waitFor();
    assert.equal(await print.title(), `Протокол GRR ${number}`);
    assert.equal((await env.api.get("/api/protocols?kind=MSA")).length, list.length);
    await page.context().close();
  });

  it("checks the stability of an instrument: validation, verdict and the short-series warning", async () => {
    const page = await openMsa();
    await page.getByRole("tab", { name: "Стабильность СИ" }).click();
    await page.getByText("Зачем проверять стабильность и как это делать").waitFor();
    const groups = Array.from({ length: 12 }, (_, g) => [10 + 0.01 * ((g * 7) % 5), 10.02 - 0.01 * (g % 3), 10.01]);
    await pasteAt(page, "Группа 1, 1", tsv(groups));
    await page.getByLabel("Группа 13, 1", { exact: true }).fill("10,01");
    await page.getByRole("button", { name: "Оценить стабильность" }).click();
    await page.getByText("Группа 13 заполнена не полностью (1 из 3).").waitFor();
    await page.getByLabel("Группа 13, 1", { exact: true }).fill("");
    await page.getByRole("button", { name: "Оценить стабильность" }).click();
    await page.getByText(/ИЗМЕРИТЕЛЬНАЯ СИСТЕМА (НЕ)?СТАБИЛЬНА/).waitFor();
    await page.getByText("12 групп × 3 изм.").waitFor();
    await page.getByText("⚠ Групп 12 — меньше рекомендованных 20", { exact: false }).waitFor();
    await page.context().close();
  });

  it("runs the calculation verification from the settings: every case passes, the report prints", async () => {
    const page = await openMsa();
    await page.getByRole("button", { name: "Настройки" }).click();
    await page.getByRole("button", { name: "Проверка расчётов (IQ/OQ)…" }).click();
    await page.getByText("Проверка на этой базе данных ещё не выполнялась.").waitFor();
    await page.getByRole("button", { name: "Выполнить проверку" }).click();
    await page
      .getByText("Проверка пройдена: все примеры в пределах требований, установка совпадает с манифестом.")
      .waitFor({ timeout: 60_000 });
    await page.getByRole("cell", { name: "SiRstv" }).first().waitFor();
    assert.equal(await page.getByText("✖ Не пройдено").count(), 0);
    const last = await env.api.get("/api/verification");
    assert.equal(last.passed, true);
    assert.equal(last.casesFailed, 0);

    const popup = page.waitForEvent("popup");
    await page.getByRole("button", { name: "Печать (A4)" }).click();
    const print = await popup;
    await print.getByText("Отчёт о проверке расчётов (IQ/OQ)").waitFor();
    assert.equal(await print.getByText("НЕ ПРОЙДЕНО").count(), 0);
    await page.context().close();
  });
});
