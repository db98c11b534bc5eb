// Loading a table file into the workspace on the real program (release
// build) and Debian's Chromium: a 100,000-row CSV (header, running number,
// time, value with a decimal comma, semicolons) from the moment the file is
// chosen to the preview, and from "Загрузить" to the filled grid drawn.
//   node bench/ui/table-import.mjs [runs]
import { apiClient, createOperation, createUser } from "../../tests/e2e/lib/api.mjs";
import { launchBrowser } from "../../tests/e2e/lib/browser.mjs";
import { startProgram } from "../../tests/e2e/lib/program.mjs";
import { signInByRequest } from "../../tests/e2e/lib/session.mjs";

const RUNS = Number(process.argv[2] ?? 5);
const ROWS = 100_000;
const PIN = "1357";

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const worst = (xs) => Math.max(...xs);
const ms = (x) => `${x.toFixed(0)} ms`;

const lines = ["№;Время;Размер, мм"];
for (let i = 1; i <= ROWS; i++) {
  const t = `${String(8 + Math.floor(i / 3600) % 12).padStart(2, "0")}:${String(Math.floor(i / 60) % 60).padStart(2, "0")}:${String(i % 60).padStart(2, "0")}`;
  lines.push(`${i};${t};${(10 + 0.05 * Math.sin(i * 0.7) + 0.02 * Math.cos(i * 1.3)).toFixed(3).replace(".", ",")}`);
}
const csv = Buffer.from(`${lines.join("\r\n")}\r\n`);

const program = await startProgram({ type: "release" });
const browser = await launchBrowser();
try {
  const api = apiClient(program.url);
  const admin = await createUser(api, "Замеров", "admin", PIN);
  const { operation } = await createOperation(api, "Вал", "В-1", "Токарная", "Цех 1");
  const ch = await api.post("/api/characteristics", { operationId: operation.id, name: "Диаметр", unit: "мм", nominal: 10, lsl: 9.8, usl: 10.2, subgroupSize: 1 });

  const context = await browser.newContext({ viewport: { width: 1920, height: 1080 }, locale: "ru-RU" });
  const page = await context.newPage();
  page.setDefaultTimeout(120_000);
  await signInByRequest(page, program.url, admin.id, PIN);
  // The moment the file is chosen and the moment "Загрузить" is pressed, in the page's clock.
  await page.addInitScript(() => {
    window.addEventListener("change", (e) => {
      if (e.target instanceof HTMLInputElement && e.target.type === "file") window.__chosen = performance.now();
    }, true);
    window.addEventListener("click", () => (window.__clicked = performance.now()), true);
  });
  // The frame after a text first shows (seen by a mutation observer as React commits it, so that
  // later work, such as the chart of 100,000 points, is not counted), in the page's clock.
  const watch = (selector, text) =>
    page.evaluate(
      ({ selector, text }) => {
        window.__shown = null;
        const seen = () => [...document.querySelectorAll(selector)].some((e) => e.textContent === text);
        const obs = new MutationObserver(() => {
          if (seen()) {
            obs.disconnect();
            requestAnimationFrame(() => setTimeout(() => (window.__shown = performance.now()), 0));
          }
        });
        obs.observe(document.body, { subtree: true, childList: true, characterData: true });
      },
      { selector, text },
    );
  const shownAt = async () => {
    await page.waitForFunction(() => window.__shown !== null);
    return page.evaluate(() => window.__shown);
  };

  const toPreview = [];
  const toGrid = [];
  for (let i = 0; i < RUNS; i++) {
    await page.goto("about:blank");
    await page.goto(`${program.url}/#/pick/${ch.id}`);
    await page.getByRole("button", { name: "НАЧАТЬ ИЗМЕРЕНИЯ" }).click();
    await page.getByRole("button", { name: "+ строка" }).waitFor();
    await page.waitForTimeout(500);
    const chooser = page.waitForEvent("filechooser");
    await page.getByRole("button", { name: "Загрузить из файла…" }).click();
    await watch(".fi-summary", `Будет загружено строк: ${ROWS}, значений: ${ROWS}.`);
    await (await chooser).setFiles({ name: "замеры.csv", mimeType: "text/csv", buffer: csv });
    toPreview.push((await shownAt()) - (await page.evaluate(() => window.__chosen)));
    const dialog = page.getByRole("dialog", { name: "Загрузить из файла" });
    await watch(".ws-footer span", `Строк: ${ROWS}`);
    await dialog.getByRole("button", { name: "Загрузить", exact: true }).click();
    toGrid.push((await shownAt()) - (await page.evaluate(() => window.__clicked)));
    await page.getByText(`XMR n=1 · ${ROWS}`).waitFor();
    // Replace the grid next time: the draft of this run is restored on opening.
    await page.getByRole("button", { name: "Очистить" }).click();
    await page.getByText("Строк: 10", { exact: true }).waitFor();
    await page.waitForTimeout(1500);
  }
  const total = toPreview.map((p, i) => p + (toGrid[i] ?? 0));
  console.log(`file of ${ROWS} rows (${(csv.length / 1024 / 1024).toFixed(1)} MiB), ${RUNS} runs, median / worst:`);
  console.log(`  file chosen → preview drawn:      ${ms(median(toPreview))} / ${ms(worst(toPreview))}`);
  console.log(`  "Загрузить" → filled grid drawn:  ${ms(median(toGrid))} / ${ms(worst(toGrid))}`);
  console.log(`  both (the user's pause left out): ${ms(median(total))} / ${ms(worst(total))}`);
} finally {
  await browser.close();
  await program.stop();
}
