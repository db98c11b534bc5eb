// The journal screen against the real program: finding protocols with the
// filters, redrawing them from their snapshots, printing and exporting them,
// voiding and withdrawing the voiding, the period summary and the audit trail.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, describe, it } from "node:test";
import { createUser } from "./lib/api.mjs";
import { openRoute, signInByTerminal, useProgram, waitForHash } from "./lib/session.mjs";

const PIN = "5791";
const ADMIN = "Орлов Пётр";
const META = { date: "15.12.2026", operator: ADMIN, workshop: "Цех 2", partName: "Вал ведущий", drawingNo: "ВД-100.01", batchNo: "П-42" };
const NO = { spc: "J-SPC-1", attr: "J-ATT-1", grr: "J-GRR-1", bad: "J-BAD-1" };
const ids = {};

const XMR = [10.02, 10.01, 9.98, 10.03, 10.0, 9.99, 10.05, 10.01, 9.97, 10.02, 10.0, 9.96];
const GRR_DATA = [
  [[10.1, 10.2], [10.15, 10.1]],
  [[10.4, 10.5], [10.45, 10.5]],
  [[9.9, 9.8], [9.85, 9.9]],
  [[10.2, 10.25], [10.2, 10.3]],
  [[10.0, 10.05], [10.1, 10.0]],
];

/** Saves a protocol as the screens do; the snapshots carry real answers of the program. */
async function save(api, body) {
  return (await api.post("/api/protocols", { workshop: "Цех 2", characteristicId: null, sessionId: null, userId: null, operator: ADMIN, batchNo: "П-42", partName: "Вал ведущий", ...body })).id;
}

const env = useProgram(async (api) => {
  ids.admin = (await createUser(api, ADMIN, "admin", PIN)).id;
  const tolerances = { nominal: 10, usl: 10.1, lsl: 9.9 };
  const result = await api.post("/api/compute", { chartType: "XMR", values: XMR, tolerances });
  ids.spc = await save(api, {
    protocolNo: NO.spc,
    paramName: "Диаметр шейки",
    status: result.status,
    snapshot: {
      meta: { ...META, protocolNo: NO.spc }, paramName: "Диаметр шейки", unit: "мм", chartType: "XMR", values: XMR, tolerances, result,
      events: [{ pointIndex: 4, eventType: "Переналадка", comment: "смена резца", createdBy: ADMIN, createdAt: "2026-12-15T09:00:00Z" }],
    },
  });
  const counts = [2, 3, 1, 4, 2, 3];
  const sampleSizes = [50, 50, 50, 50, 50, 50];
  const attr = await api.post("/api/compute", { chartType: "P", counts, sampleSizes });
  ids.attr = await save(api, {
    protocolNo: NO.attr,
    paramName: "Дефекты покрытия",
    status: "",
    snapshot: { meta: { ...META, protocolNo: NO.attr }, paramName: "Дефекты покрытия", unit: "шт", chartType: "P", attribute: { ...attr.attribute, conclusion: attr.conclusion }, counts, sampleSizes },
  });
  const grr = await api.post("/api/msa/grr", { method: "ANOVA", data: GRR_DATA, usl: 10.8, lsl: 9.6 });
  ids.grr = await save(api, {
    protocolNo: NO.grr,
    partName: "Корпус",
    paramName: "Длина (габарит)",
    status: `grr-${grr.verdictTv}`,
    snapshot: {
      meta: { ...META, partName: "Корпус", protocolNo: NO.grr }, paramName: "Длина (габарит)", unit: "мм", chartType: "GRR",
      msa: { method: "ANOVA", data: GRR_DATA, usl: 10.8, lsl: 9.6, instrument: "Микрометр № 17", result: grr, conclusion: grr.conclusion },
    },
  });
  // A snapshot from another client: no meta of its own (the journal adds one holding only the number)
  // and a result that cannot be drawn.
  ids.bad = await save(api, { protocolNo: NO.bad, paramName: "Без паспорта", status: "", snapshot: { chartType: "XMR", values: [1, 2] } });
});

let dir;
after(async () => dir && (await rm(dir, { recursive: true, force: true })));

async function openJournal(page) {
  await page.goto(`${env.url}/`);
  await signInByTerminal(page, new RegExp(`^${ADMIN}`), PIN);
  await page.getByText("Что измеряем?").waitFor();
  await openRoute(page, "#/journal");
  await waitForHash(page, "#/journal");
  await page.getByText(/^\d+ запис(ь|и|ей)/).waitFor();
}

const row = (page, no) => page.getByRole("row", { name: new RegExp(no) });

/** Every cell text of every sheet of a workbook, read by a real XLSX reader. */
async function workbookText(download) {
  dir ??= await mkdtemp(path.join(tmpdir(), "kvarta-journal-"));
  const file = path.join(dir, download.suggestedFilename());
  await download.saveAs(file);
  return execFileSync(
    "/usr/bin/python3",
    ["-c", "import openpyxl,sys\nwb=openpyxl.load_workbook(sys.argv[1])\nfor ws in wb.worksheets:\n  for r in ws.iter_rows(values_only=True):\n    print('|'.join('' if v is None else str(v) for v in r))", file],
    { encoding: "utf8" },
  );
}

async function printText(page) {
  const popup = page.waitForEvent("popup");
  await page.getByRole("button", { name: "Печать PDF" }).click();
  const print = await popup;
  await print.getByText("Подписи").waitFor();
  const text = await print.locator("body").innerText();
  const watermark = await print.locator(".watermark").count();
  await print.close();
  return { text, watermark };
}

async function exportText(page) {
  const download = page.waitForEvent("download");
  await page.getByRole("button", { name: "XLSX", exact: true }).click();
  const file = await download;
  return { name: file.suggestedFilename(), text: await workbookText(file) };
}

describe("journal screen", () => {
  it("finds protocols by kind, text and dates", async () => {
    const page = await env.newPage();
    await openJournal(page);
    await page.getByText("4 записи", { exact: true }).waitFor();
    await row(page, NO.grr).getByText("GRR · УСЛОВНО").waitFor();

    const kinds = page.getByRole("group", { name: "Тип" });
    await kinds.getByRole("button", { name: "MSA", exact: true }).click();
    await page.getByText("1 запись", { exact: true }).waitFor();
    await row(page, NO.grr).waitFor();
    await kinds.getByRole("button", { name: "Все", exact: true }).click();
    await page.getByPlaceholder("Поиск: №, параметр, изделие, контролёр, партия").fill("Дефекты");
    await page.getByText("1 запись", { exact: true }).waitFor();
    await row(page, NO.attr).waitFor();
    await page.getByPlaceholder("Поиск: №, параметр, изделие, контролёр, партия").fill("");
    await page.getByText("4 записи", { exact: true }).waitFor();

    // Today's protocols are inside "с сегодня по сегодня" and outside "с завтра".
    const day = (offset) => page.evaluate((o) => {
      const d = new Date();
      d.setDate(d.getDate() + o);
      return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
    }, offset);
    const requests = [];
    page.on("request", (r) => r.url().includes("/api/protocols?") && requests.push(decodeURIComponent(r.url())));
    await page.getByLabel("с", { exact: true }).fill(await day(0));
    await page.getByLabel("по", { exact: true }).fill(await day(0));
    await page.getByText("4 записи", { exact: true }).waitFor();
    await page.getByLabel("с", { exact: true }).fill(await day(1));
    await page.getByText("Протоколов не найдено. Они появляются здесь при экспорте PDF/XLSX с экрана контроля.").waitFor();
    assert.match(requests.at(-1), /from=\d{4}-\d\d-\d\dT\d\d:\d\d:00Z&to=\d{4}-\d\d-\d\dT\d\d:\d\d:59Z/);
  });

  it("opens each form from its snapshot, prints and exports it", async () => {
    const page = await env.newPage();
    await openJournal(page);

    await row(page, NO.spc).click();
    await page.getByRole("heading", { name: `Протокол ${NO.spc}` }).waitFor();
    await page.getByText(/· Вал ведущий · Орлов Пётр · партия П-42 · Диаметр шейки, мм$/).waitFor();
    await page.locator('[data-chart="pair"] canvas').first().waitFor();
    await page.locator('[data-chart="histogram"] canvas').first().waitFor();
    let print = await printText(page);
    assert.match(print.text, /ПРОТОКОЛ статистического управления процессом/);
    assert.match(print.text, new RegExp(`№ ${NO.spc}`));
    assert.match(print.text, /после точки 4 · Переналадка — смена резца/);
    assert.doesNotMatch(print.text, /\(график недоступен\)/);
    assert.equal(print.watermark, 0);
    let xlsx = await exportText(page);
    assert.equal(xlsx.name, `SPC_${NO.spc}.xlsx`);
    assert.match(xlsx.text, /Диаметр шейки/);

    await row(page, NO.attr).click();
    await page.getByText(/^CL \d+,\d{4} · уровень несоотв\. \d+,\d{4} · вне границ: \d+$/).waitFor();
    await page.locator('[data-chart="attribute"] canvas').first().waitFor();
    print = await printText(page);
    assert.match(print.text, /ПРОТОКОЛ контроля по альтернативному признаку/);
    xlsx = await exportText(page);
    assert.equal(xlsx.name, `SPC_${NO.attr}.xlsx`);

    await row(page, NO.grr).click();
    await page.getByText(/^Gage R&R · ANOVA · 5 дет\. × 2 оп\. × 2 повт\. · СИ: Микрометр № 17$/).waitFor();
    await page.getByText("EV (сходимость)").waitFor();
    print = await printText(page);
    assert.match(print.text, /ПРОТОКОЛ анализа измерительной системы \(Gage R&R\)/);
    xlsx = await exportText(page);
    assert.equal(xlsx.name, `GRR_${NO.grr}.xlsx`);
    assert.match(xlsx.text, /Длина \(габарит\)/);

    await row(page, NO.bad).click();
    await page.getByText(`Протокол ${NO.bad}: снимок повреждён — просмотр невозможен.`).waitFor();
    assert.equal(await page.getByRole("button", { name: "Печать PDF" }).count(), 0);
  });

  it("a voided protocol carries the mark in the list, the print and the workbook until the voiding is withdrawn", async () => {
    const page = await env.newPage();
    await openJournal(page);
    await row(page, NO.spc).click();
    await page.getByRole("button", { name: "Аннулировать" }).click();
    const dialog = page.getByRole("dialog", { name: `Аннулировать протокол ${NO.spc}` });
    const reason = dialog.getByPlaceholder("Например: ошибка ввода данных, измерения выполнены неповеренным СИ");
    await reason.fill("  ошиб  ");
    assert.equal(await dialog.getByRole("button", { name: "Аннулировать" }).isDisabled(), true);
    await reason.fill("неповеренный микрометр");
    await dialog.getByRole("button", { name: "Аннулировать" }).click();
    await page.getByText("ПРОТОКОЛ АННУЛИРОВАН").waitFor();
    await page.getByText("Причина: неповеренный микрометр").waitFor();
    const badge = row(page, NO.spc).getByText("АННУЛИРОВАН", { exact: true });
    await badge.waitFor();
    assert.match(await badge.getAttribute("title"), new RegExp(`^АННУЛИРОВАН \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d · ${ADMIN}\\. Причина: неповеренный микрометр$`));

    let print = await printText(page);
    assert.equal(print.watermark, 1);
    assert.match(print.text, new RegExp(`⛔ ПРОТОКОЛ АННУЛИРОВАН \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d · ${ADMIN} · причина: неповеренный микрометр`));
    let xlsx = await exportText(page);
    assert.match(xlsx.text, /⛔ ПРОТОКОЛ АННУЛИРОВАН .*неповеренный микрометр/);
    // The stored protocol carries the audit chain's head, on paper and in the workbook.
    const anchor = /Журнал аудита: запись № \d+ · отпечаток [0-9a-f]{16}/;
    assert.match(print.text, anchor);
    assert.match(xlsx.text, anchor);

    // Hiding voided rows changes only the list.
    await page.getByLabel("Скрыть аннулированные").check();
    await page.getByText("3 записи · скрыто аннулированных: 1", { exact: true }).waitFor();
    await page.getByLabel("Скрыть аннулированные").uncheck();

    await page.getByRole("button", { name: "Снять аннулирование" }).click();
    await page.getByRole("button", { name: "Аннулировать" }).waitFor();
    await badge.waitFor({ state: "detached" });
    print = await printText(page);
    assert.equal(print.watermark, 0);
    assert.doesNotMatch(print.text, /АННУЛИРОВАН/);
    xlsx = await exportText(page);
    assert.doesNotMatch(xlsx.text, /АННУЛИРОВАН/);
  });

  it("a summary of voided protocols only has no shares; all hidden rows are told apart", async () => {
    const all = Object.values(ids);
    for (const id of all) {
      await env.api.post(`/api/protocols/${id}/void`, { reason: "проверка сводки" });
    }
    try {
      const page = await env.newPage();
      await openJournal(page);
      await page.getByLabel("Скрыть аннулированные").check();
      await page.getByText("Все найденные протоколы аннулированы (4). Снимите галку «Скрыть аннулированные», чтобы их увидеть.").waitFor();
      await page.getByRole("button", { name: "Сводка за период" }).click();
      const dialog = page.getByRole("dialog", { name: "Сводка за период" });
      await dialog.getByText("с начала журнала по последнюю запись").waitFor();
      await dialog.getByText("За период действующих протоколов нет.").waitFor();
      // four status shares and the "Без допуска" row, which never has one
      assert.equal(await dialog.getByRole("cell", { name: "—", exact: true }).count(), 5);
      const download = page.waitForEvent("download");
      await dialog.getByRole("button", { name: "Скачать XLSX" }).click();
      const file = await download;
      assert.equal(file.suggestedFilename(), "Сводка.xlsx");
      assert.ok((await workbookText(file)).length > 0);
      await dialog.getByRole("button", { name: "Закрыть" }).click();
      await dialog.waitFor({ state: "hidden" });
    } finally {
      for (const id of all) {
        await env.api.post(`/api/protocols/${id}/unvoid`);
      }
    }
  });

  it("the actions view pages back past 200 entries", async () => {
    for (let i = 0; i < 205; i++) {
      await env.api.post("/api/products", { name: `Изделие ${i}`, drawingNo: `Ч-${i}` });
    }
    const page = await env.newPage();
    await openJournal(page);
    await page.getByRole("button", { name: "Действия" }).click();
    await page.getByText("200 записей", { exact: true }).waitFor();
    await page.getByRole("row", { name: /Изделие 204/ }).getByText("создание").waitFor();
    const total = (await env.api.get("/api/audit?limit=500")).length;
    await page.getByRole("button", { name: "Показать ещё" }).click();
    await page.getByText(new RegExp(`^${total} запис(ь|и|ей)$`)).waitFor();
    assert.equal(await page.getByRole("button", { name: "Показать ещё" }).count(), 0);

    await page.getByLabel("объект").selectOption("protocol");
    await page.getByRole("row", { name: new RegExp(`создание протокол №${ids.grr} № ${NO.grr}`) }).waitFor();
    await page.getByText(/^\d+ запис(ь|и|ей)$/).waitFor();

    // Sign-in records read as such and name the user tried.
    const wrong = await fetch(`${env.url}/api/auth/login`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ userId: ids.admin, secret: "0000" }),
    });
    assert.equal(wrong.headers.get("X-Attempts-Left"), "4");
    await page.getByLabel("объект").selectOption("auth");
    await page
      .getByRole("row", { name: `${ADMIN} (не подтверждено входом) неудачный вход (неверный PIN) пользователь №${ids.admin} неверный секрет` })
      .waitFor();
    await page.getByRole("row", { name: new RegExp(`^.*${ADMIN} вход пользователь №${ids.admin}`) }).first().waitFor();

    // The administrator checks the chain, and the trail exports as a workbook.
    await page.getByRole("button", { name: "Проверить целостность" }).click();
    await page.getByText(/^Журнал действий цел: проверено \d+ запис(ь|и|ей), цепочка не нарушена\.$/).waitFor();
    const download = page.waitForEvent("download");
    await page.getByRole("button", { name: "Выгрузить XLSX" }).click();
    const file = await download;
    assert.match(file.suggestedFilename(), /^audit_\d{4}-\d\d-\d\d\.xlsx$/);
    assert.match(await workbookText(file), /неверный секрет/);
  });
});
