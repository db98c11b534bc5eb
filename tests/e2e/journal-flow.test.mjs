// Protocols saved through their own screens and found again in the journal:
// an X-MR and a p chart from the workspace, a gauge R&R study from the MSA
// section; each is found by kind and search, redrawn from its snapshot, and
// one of them printed.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { DEMO_USERS, seedDemo } from "./lib/demo.mjs";
import { GRR_ROWS, openWorkspace, P_ROWS, pasteInto, section, signInAdmin, tsv, XMR_VALUES } from "./lib/demo-screens.mjs";
import { useProgram } from "./lib/session.mjs";

const GRR_PARAM = "Толщина стенки";
const SEARCH = "Поиск: №, параметр, изделие, контролёр, партия";

/** Numbers of the protocols the screens saved, by kind. */
const saved = {};

const env = useProgram(async (api) => {
  const { chars } = await seedDemo(api);
  assert.equal(chars["Диаметр Ø20h7"].subgroupSize, 1); // an X-MR chart
  assert.equal(chars["Дефекты покрытия"].dataKind, "attribute"); // a p chart by default
});

/** Clicks an export button that saves the protocol; answers the number the screen reports and the downloaded file's name. */
async function saveByExport(page, button) {
  const download = page.waitForEvent("download");
  await page.getByRole("button", { name: button }).click();
  const file = await download;
  const note = await page.getByText(/^Протокол .+ — в журнале$/).textContent();
  return { no: note.replace(/^Протокол /, "").replace(/ — в журнале$/, ""), file: file.suggestedFilename() };
}

async function openJournal(page) {
  await section(page, "Журнал").click();
  await page.getByText(/^\d+ запис(ь|и|ей)/).waitFor();
}

/** Narrows the list by kind and search text down to one row and opens it. */
async function findAndOpen(page, kind, query, no) {
  const kinds = page.getByRole("group", { name: "Тип" });
  await kinds.getByRole("button", { name: "Все", exact: true }).click();
  await page.getByPlaceholder(SEARCH).fill("");
  await page.getByText("3 записи", { exact: true }).waitFor();
  await kinds.getByRole("button", { name: kind, exact: true }).click();
  await page.getByText(kind === "SPC" ? "2 записи" : "1 запись", { exact: true }).waitFor();
  await page.getByPlaceholder(SEARCH).fill(query);
  await page.getByText("1 запись", { exact: true }).waitFor();
  await page.getByRole("row", { name: new RegExp(no) }).click();
  const panel = page.getByRole("region", { name: `Протокол ${no}` });
  await panel.getByRole("heading", { name: `Протокол ${no}` }).waitFor();
  return panel;
}

describe("protocols saved through their screens, found in the journal", () => {
  it("the workspace saves an X-MR protocol with its workbook", async () => {
    const page = await signInAdmin(env);
    await openWorkspace(page, "Вал приводной", "Токарная чистовая", "Диаметр Ø20h7");
    await page.getByLabel("1.1", { exact: true }).click();
    for (const v of XMR_VALUES) {
      await page.keyboard.type(v);
      await page.keyboard.press("Enter");
    }
    await page.getByText(`XMR n=1 · ${XMR_VALUES.length}`).waitFor();
    await page.getByRole("textbox", { name: "Партия №" }).fill("Ж-101");
    saved.xmr = await saveByExport(page, "Экспорт XLSX");
    assert.match(saved.xmr.file, /^SPC_.+\.xlsx$/);
    await page.context().close();
  });

  it("the workspace saves a p-chart protocol from pasted sizes and counts", async () => {
    const page = await signInAdmin(env);
    await openWorkspace(page, "Корпус редуктора", "Фрезерная", "Дефекты покрытия");
    await pasteInto(page, page.getByLabel("1.1", { exact: true }), tsv(P_ROWS));
    await page.getByText(`Вставлено строк: ${P_ROWS.length}`).waitFor();
    await page.getByText("Атрибутивный контроль · P-карта", { exact: false }).waitFor();
    await page.locator('[data-chart="attribute"] canvas').first().waitFor();
    saved.p = await saveByExport(page, "Экспорт XLSX");
    assert.match(saved.p.file, /^SPC_.+\.xlsx$/);
    await page.context().close();
  });

  it("the MSA section saves a pasted gauge R&R study", async () => {
    const page = await signInAdmin(env);
    await section(page, "MSA").click();
    await page.getByRole("tab", { name: "Gage R&R" }).waitFor();
    await page.getByRole("button", { name: "Очистить" }).click();
    for (const [label, value] of [["Деталей p (2–10)", "5"], ["Операторов o (2–3)", "2"], ["Повторов r (2–3)", "2"]]) {
      const field = page.getByLabel(label);
      await field.fill(value);
      await field.blur();
    }
    await page.getByPlaceholder("напр., Длина (габарит)").fill(GRR_PARAM);
    await page.getByLabel("Ед. изм.", { exact: true }).fill("мм");
    await pasteInto(page, page.getByLabel("Деталь 1, A1", { exact: true }), tsv(GRR_ROWS));
    await page.getByText(`Вставлено строк: ${GRR_ROWS.length}`).waitFor();
    await page.getByText("Лист сбора данных (форма MSA-4) · 5 дет. × 2 оп. × 2 повт.").waitFor();
    await page.getByText(/^%GRR \d+,\d\d %$/).first().waitFor();
    saved.grr = await saveByExport(page, "Протокол XLSX");
    assert.match(saved.grr.file, /^GRR_.+\.xlsx$/);
    await page.context().close();
  });

  it("the journal finds each by kind and search, redraws it from its snapshot and prints it", async () => {
    assert.deepEqual(Object.keys(saved).sort(), ["grr", "p", "xmr"], "the protocols of the tests above");
    const page = await signInAdmin(env);
    await openJournal(page);
    const tail = (param, unit) => new RegExp(`· ${DEMO_USERS.admin} · партия .+ · ${param}, ${unit}$`);

    let panel = await findAndOpen(page, "SPC", saved.xmr.no, saved.xmr.no);
    await panel.getByText(/^\d\d\.\d\d\.\d{4} \d\d:\d\d · Вал приводной ·/).waitFor();
    await panel.getByText(tail("Диаметр Ø20h7", "мм")).waitFor();
    await panel.getByText("партия Ж-101", { exact: false }).waitFor();
    await panel.locator('[data-chart="pair"] canvas').first().waitFor();

    panel = await findAndOpen(page, "SPC", "Дефекты покрытия", saved.p.no);
    await panel.getByText(/^\d\d\.\d\d\.\d{4} \d\d:\d\d · Корпус редуктора ·/).waitFor();
    await panel.getByText(tail("Дефекты покрытия", "шт")).waitFor();
    // p̄ = ΣDᵢ / Σnᵢ = 15 / 300 of the pasted lines.
    await panel.getByText(/^CL 0,0500 · уровень несоотв\. \d+,\d{4} · вне границ: \d+$/).waitFor();
    await panel.locator('[data-chart="attribute"] canvas').first().waitFor();

    panel = await findAndOpen(page, "MSA", GRR_PARAM, saved.grr.no);
    await panel.getByText(new RegExp(`· ${GRR_PARAM}, мм$`)).waitFor();
    await panel.getByText(/^Gage R&R · ANOVA · 5 дет\. × 2 оп\. × 2 повт\./).waitFor();
    await panel.getByText("EV (сходимость)").waitFor();

    // The printed X-MR protocol, back from the journal.
    await findAndOpen(page, "SPC", saved.xmr.no, saved.xmr.no);
    const popup = page.waitForEvent("popup");
    await page.getByRole("button", { name: "Печать PDF" }).click();
    const print = await popup;
    await print.getByText("Подписи").waitFor();
    const text = await print.locator("body").innerText();
    await print.close();
    assert.match(text, /ПРОТОКОЛ статистического управления процессом/);
    assert.ok(text.includes(`№ ${saved.xmr.no}`), text);
    assert.ok(text.includes("Диаметр Ø20h7"), text);
    assert.ok(text.includes("Ж-101"), text);
    assert.doesNotMatch(text, /\(график недоступен\)/);
    await page.context().close();
  });
});
