// The journal on the real program (release build) and Debian's Chromium:
// choosing a protocol whose snapshot holds an X-MR chart of 10,000 points →
// the protocol panel with its chart pair and histogram drawn (the protocol
// request, reading the snapshot and drawing included), measured inside the
// page from the click (its event time) to the second frame after both charts'
// canvases are in the page. The charting code is fetched and warmed up while
// the list loads; the first opening follows the list at once, as a user's
// quickest click would.
//   node bench/ui/journal.mjs [runs]
import { apiClient, createUser } from "../../tests/e2e/lib/api.mjs";
import { launchBrowser } from "../../tests/e2e/lib/browser.mjs";
import { startProgram } from "../../tests/e2e/lib/program.mjs";

const RUNS = Number(process.argv[2] ?? 10);
const PIN = "1357";
const POINTS = 10_000;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const worst = (xs) => Math.max(...xs);
const ms = (x) => `${x.toFixed(0)} ms`;

// Arms the page: the next click on a row starts the clock; the clock stops at
// the second frame after the panel of that row shows both charts' canvases.
function arm(no) {
  return new Promise((resolve) => {
    let start = 0;
    // From the moment of the click, not from its handling: a click that
    // waits behind other work of the page counts that wait.
    document.addEventListener("click", (e) => (start = e.timeStamp), { capture: true, once: true });
    const done = () => {
      const panel = document.querySelector(`section[aria-label="Протокол ${no}"]`);
      return panel?.querySelector('[data-chart="pair"] canvas') && panel.querySelector('[data-chart="histogram"] canvas');
    };
    new MutationObserver((_, obs) => {
      if (start > 0 && done()) {
        obs.disconnect();
        requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - start)));
      }
    }).observe(document, { childList: true, subtree: true });
  });
}

/** Normal values around 10 from a fixed seed. */
function values(n) {
  let seed = 42;
  const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  return Array.from({ length: n }, () => {
    const u = rnd() || 1e-9;
    return 10 + 0.05 * Math.sqrt(-2 * Math.log(u)) * Math.cos(2 * Math.PI * rnd());
  });
}

const program = await startProgram({ type: "release" });
const browser = await launchBrowser();
try {
  const api = apiClient(program.url);
  await createUser(api, "Замеров", "admin", PIN);
  const save = async (no, xs) => {
    const tolerances = { nominal: 10, usl: 10.2, lsl: 9.8 };
    const result = await api.post("/api/compute", { chartType: "XMR", values: xs, tolerances });
    const meta = { protocolNo: no, date: "16.12.2026", operator: "Замеров", workshop: "", partName: "Вал", drawingNo: "", batchNo: "" };
    await api.post("/api/protocols", {
      protocolNo: no, paramName: "Диаметр", partName: "Вал", operator: "Замеров", status: result.status,
      snapshot: { meta, paramName: "Диаметр", unit: "мм", chartType: "XMR", values: xs, tolerances, result },
    });
  };
  await save("BIG-1", values(POINTS));
  await save("SMALL-1", values(30));

  const cold = [];
  const warm = [];
  const small = [];
  for (let i = 0; i < RUNS; i++) {
    const context = await browser.newContext({ viewport: { width: 1920, height: 1080 } });
    const page = await context.newPage();
    await page.goto(`${program.url}/`);
    await page.getByRole("button", { name: /^Замеров/ }).click();
    await page.getByPlaceholder("PIN", { exact: true }).fill(PIN);
    await page.getByRole("button", { name: "Войти" }).click();
    await page.getByText("Что измеряем?").waitFor();
    await page.evaluate(() => (window.location.hash = "#/journal"));
    await page.getByText("2 записей", { exact: true }).waitFor();

    // First opening: the charting code is fetched and compiled as well.
    let timing = page.evaluate(arm, "BIG-1");
    await page.getByRole("row", { name: /BIG-1/ }).click();
    cold.push(await timing);
    // Another protocol, then the big one again: the code is loaded.
    timing = page.evaluate(arm, "SMALL-1");
    await page.getByRole("row", { name: /SMALL-1/ }).click();
    small.push(await timing);
    timing = page.evaluate(arm, "BIG-1");
    await page.getByRole("row", { name: /BIG-1/ }).click();
    warm.push(await timing);
    await context.close();
  }
  console.log(`протокол ${POINTS} точек, первое открытие (${RUNS} прогонов): медиана ${ms(median(cold))}, худший ${ms(worst(cold))} (бюджет 500 ms)`);
  console.log(`протокол 30 точек, для сравнения (${RUNS} прогонов): медиана ${ms(median(small))}, худший ${ms(worst(small))}`);
  console.log(`протокол ${POINTS} точек, повторное открытие (${RUNS} прогонов): медиана ${ms(median(warm))}, худший ${ms(worst(warm))} (бюджет 500 ms)`);
} finally {
  await browser.close();
  await program.stop();
}
