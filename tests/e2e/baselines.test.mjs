// Fixed control limits through the workspace: an engineer fixes the limits
// of an X-MR chart, the chart is then judged against them (Phase II) and a
// protocol saved so; after the baseline is retired the journal still
// redraws that protocol with the fixed limits it was computed against.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { DEMO_PIN, DEMO_USERS, seedDemo } from "./lib/demo.mjs";
import { signInByTerminal, useProgram } from "./lib/session.mjs";

const BASE_VALUES = ["19,991", "19,988", "19,993", "19,990", "19,986", "19,992", "19,989", "19,994"];
// Far above the fixed UCL (x̄ 19,990 + 2,66·MR̄ ≈ 20,005), though recalculated limits would follow it.
const SHIFTED = "20,020";

const env = useProgram(async (api) => {
  await seedDemo(api);
});

describe("fixed limits: fix → Phase II → save → retire → journal", () => {
  it("keeps a Phase II protocol as it was computed after its baseline is retired", async () => {
    const page = await env.newPage();
    await page.goto(`${env.url}/`);
    await signInByTerminal(page, new RegExp(`^${DEMO_USERS.admin}`), DEMO_PIN);
    await page.getByText("Что измеряем?").waitFor();
    await page.getByRole("button", { name: /^Вал приводной/ }).click();
    await page.getByRole("button", { name: /^Токарная чистовая/ }).click();
    await page.getByRole("button", { name: /^Диаметр Ø20h7/ }).click();
    await page.getByRole("button", { name: "НАЧАТЬ ИЗМЕРЕНИЯ" }).click();
    await page.getByLabel("1.1", { exact: true }).click();
    for (const v of BASE_VALUES) {
      await page.keyboard.type(v);
      await page.keyboard.press("Enter");
    }
    await page.getByText(`XMR n=1 · ${BASE_VALUES.length}`).waitFor();

    // Fixing the limits from the eight points, with the warning of a short baseline.
    await page.getByRole("button", { name: "Зафиксировать границы…" }).click();
    const fix = page.getByRole("dialog", { name: "Зафиксировать границы" });
    await fix.getByText(/^⚠ Используется меньше 100 точек \(8\)/).waitFor();
    await fix.getByLabel(/^Причина фиксации/).fill("процесс стабилен после наладки");
    await fix.getByRole("button", { name: "Зафиксировать", exact: true }).click();
    await page.getByText(/^Границы зафиксированы: база от \d\d\.\d\d\.\d{4}, 8 точек, /).waitFor();

    // A shifted point is judged against the fixed limits (the dialog took the focus: the next row is tapped).
    await page.getByLabel(`${BASE_VALUES.length + 1}.1`, { exact: true }).click();
    await page.keyboard.type(SHIFTED);
    await page.keyboard.press("Enter");
    await page.getByText(`XMR n=1 · ${BASE_VALUES.length + 1}`).waitFor();
    const download = page.waitForEvent("download");
    await page.getByRole("button", { name: "Экспорт XLSX" }).click();
    await download;
    const note = await page.getByText(/^Протокол .+ — в журнале$/).textContent();
    const no = note.replace(/^Протокол /, "").replace(/ — в журнале$/, "");

    // Retiring the baseline: the workspace goes back to recalculated limits.
    await page.getByRole("button", { name: "Снять фиксацию…" }).click();
    const retire = page.getByRole("dialog", { name: "Снять фиксацию границ" });
    await retire.getByLabel(/^Причина снятия/).fill("смена инструмента");
    await retire.getByRole("button", { name: "Снять фиксацию", exact: true }).click();
    await page.getByRole("button", { name: "Зафиксировать границы…" }).waitFor();

    const saved = await env.api.get(`/api/protocols?search=${encodeURIComponent(no)}`);
    assert.equal(saved.length, 1);
    const protocol = await env.api.get(`/api/protocols/${saved[0].id}`);
    const snapshot = typeof protocol.snapshot === "string" ? JSON.parse(protocol.snapshot) : protocol.snapshot;
    assert.equal(snapshot.phase, "II");
    assert.equal(snapshot.result.phase, "II");
    assert.deepEqual(snapshot.result.outOfLimitsX, [BASE_VALUES.length]);
    assert.equal(snapshot.result.uclX, snapshot.baseline.ucl);

    // The journal redraws it from the snapshot, fixed limits and all.
    await page.getByRole("navigation", { name: "Разделы" }).getByRole("button", { name: "Журнал", exact: true }).click();
    await page.getByText(/^\d+ запис(ь|и|ей)/).waitFor();
    await page.getByRole("row", { name: new RegExp(no) }).click();
    const panel = page.getByRole("region", { name: `Протокол ${no}` });
    await panel.getByText(/^границы зафиксированы по базе от \d\d\.\d\d\.\d{4}$/).waitFor();
    await panel.locator('[data-chart="pair"] canvas').first().waitFor();
    await page.context().close();
  });
});
