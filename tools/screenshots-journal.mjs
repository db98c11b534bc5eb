// Pictures of the journal: the list with voided rows, each protocol form
// opened (control chart, attribute chart, gauge study, a damaged snapshot),
// the void dialog, the period summary and the actions view. Called by
// tools/screenshots.mjs with its running demo program.
import path from "node:path";
import { DEMO_PIN, DEMO_USERS } from "../tests/e2e/lib/demo.mjs";
import { signInByRequest } from "../tests/e2e/lib/session.mjs";

const META = { date: "15.12.2026", operator: DEMO_USERS.admin, workshop: "Цех 1", drawingNo: "ВП-01.002", batchNo: "П-42" };
const GRR_DATA = [
  [[10.1, 10.2], [10.15, 10.1]],
  [[10.4, 10.5], [10.45, 10.5]],
  [[9.9, 9.8], [9.85, 9.9]],
  [[10.2, 10.25], [10.2, 10.3]],
  [[10.0, 10.05], [10.1, 10.0]],
];

async function seed(api) {
  const save = (no, partName, paramName, status, snapshot) =>
    api.post("/api/protocols", {
      protocolNo: no, workshop: "Цех 1", characteristicId: null, sessionId: null, userId: null,
      paramName, partName, operator: DEMO_USERS.admin, batchNo: "П-42", status, snapshot,
    });
  const values = Array.from({ length: 40 }, (_, i) => 20 - 0.01 + 0.004 * Math.sin(i * 1.3) + 0.002 * Math.cos(i * 0.7));
  const tolerances = { nominal: 19.99, usl: 20, lsl: 19.979 };
  const result = await api.post("/api/compute", { chartType: "XMR", values, tolerances });
  const spc = await save("SPC-Ц1-2026-0101", "Вал приводной", "Диаметр Ø20h7", result.status, {
    meta: { ...META, partName: "Вал приводной", protocolNo: "SPC-Ц1-2026-0101" }, paramName: "Диаметр Ø20h7", unit: "мм", chartType: "XMR", values, tolerances, result,
    events: [{ pointIndex: 15, eventType: "Смена оснастки", comment: "новая пластина", createdBy: DEMO_USERS.admin, createdAt: "2026-12-15T08:00:00Z" }],
  });
  const counts = [3, 2, 4, 1, 5, 2, 3, 9, 2, 3, 1, 2];
  const sampleSizes = [50, 50, 60, 50, 55, 50, 50, 50, 60, 50, 50, 50];
  const attr = await api.post("/api/compute", { chartType: "P", counts, sampleSizes });
  await save("SPC-Ц3-2026-0044", "Корпус редуктора", "Дефекты покрытия", "", {
    meta: { ...META, partName: "Корпус редуктора", protocolNo: "SPC-Ц3-2026-0044" }, paramName: "Дефекты покрытия", unit: "шт", chartType: "P",
    attribute: { ...attr.attribute, conclusion: attr.conclusion }, counts, sampleSizes,
  });
  const grr = await api.post("/api/msa/grr", { method: "ANOVA", data: GRR_DATA, usl: 10.8, lsl: 9.6 });
  await save("MSA-2026-0007", "Вал приводной", "Длина общая", `grr-${grr.verdictTv}`, {
    meta: { ...META, partName: "Вал приводной", protocolNo: "MSA-2026-0007" }, paramName: "Длина общая", unit: "мм", chartType: "GRR",
    msa: { method: "ANOVA", data: GRR_DATA, usl: 10.8, lsl: 9.6, instrument: "Микрометр МК-25 № 1187", result: grr, conclusion: grr.conclusion },
  });
  const shifted = values.map((v, i) => v + (i > 25 ? 0.012 : 0));
  const late = await api.post("/api/compute", { chartType: "XMR", values: shifted, tolerances });
  const voided = await save("SPC-Ц1-2026-0099", "Вал приводной", "Диаметр Ø20h7", late.status, {
    meta: { ...META, partName: "Вал приводной", protocolNo: "SPC-Ц1-2026-0099" }, paramName: "Диаметр Ø20h7", unit: "мм", chartType: "XMR", values: shifted, tolerances, result: late,
  });
  await api.post(`/api/protocols/${voided.id}/void`, { reason: "ошибка ввода данных: перепутаны партии" });
  await save("SPC-ИМПОРТ-1", "", "Снимок другого клиента", "", { chartType: "XMR", values: [1, 2, 3] });
  return spc;
}

export async function journalShots({ browser, program, api, adminId, out, sizes }) {
  let written = 0;
  await api.post("/api/auth/login", { userId: adminId, secret: DEMO_PIN });
  await seed(api);

  for (const size of sizes) {
    const context = await browser.newContext({ viewport: { width: size.width, height: size.height }, locale: "ru-RU" });
    const page = await context.newPage();
    const shoot = async (name, fullPage = false) => {
      await page.waitForTimeout(300); // fonts, layout and charts settle
      await page.screenshot({ path: path.join(out, `${name}-${size.name}.png`), fullPage });
      written++;
    };
    try {
      await signInByRequest(page, program.url, adminId, DEMO_PIN);
      await page.goto("about:blank");
      await page.goto(`${program.url}/#/journal`);
      await page.getByText(/^\d+ записей/).waitFor();
      await shoot("12-journal");

      const openRow = async (no, wait) => {
        await page.getByRole("row", { name: new RegExp(no) }).click();
        await page.getByText(wait).first().waitFor();
      };
      await openRow("SPC-Ц1-2026-0101", "Протокол SPC-Ц1-2026-0101");
      await page.locator('[data-chart="histogram"] canvas').first().waitFor();
      await shoot("12a-journal-spc", true);
      await openRow("SPC-Ц3-2026-0044", "уровень несоотв.");
      await page.locator('[data-chart="attribute"] canvas').first().waitFor();
      await shoot("12b-journal-attribute", true);
      await openRow("MSA-2026-0007", "EV (сходимость)");
      await shoot("12c-journal-grr", true);
      await openRow("SPC-Ц1-2026-0099", "ПРОТОКОЛ АННУЛИРОВАН");
      await shoot("12d-journal-voided", true);
      await openRow("SPC-ИМПОРТ-1", "снимок повреждён");
      await shoot("12e-journal-damaged", true);

      await openRow("MSA-2026-0007", "EV (сходимость)");
      await page.getByRole("button", { name: "Аннулировать" }).click();
      await page.getByPlaceholder("Например: ошибка ввода данных, измерения выполнены неповеренным СИ").fill("СИ без поверки");
      await shoot("12f-journal-void-dialog");
      await page.getByRole("button", { name: "Отмена" }).click();

      await page.getByRole("button", { name: "Сводка за период" }).click();
      await page.getByText("Вердикты Gage R&R").waitFor();
      await shoot("12g-journal-summary");
      await page.getByRole("button", { name: "Закрыть" }).click();

      await page.getByLabel("Скрыть аннулированные").check();
      await shoot("12h-journal-hide-voided");

      await page.getByRole("button", { name: "Действия" }).click();
      await page.getByText("Когда").waitFor();
      await shoot("12i-journal-actions");
    } finally {
      await context.close();
    }
  }
  return written;
}
