// The measurement workspace's budgets on the real program (release build)
// and Debian's Chromium:
//   1. a keystroke in a 1,000-row grid: key down → the next frame drawn;
//   2. a paste of 10,000 rows: paste event → the grid and its note drawn;
//   3. the last keystroke → the redrawn chart of 10,000 points (the 200 ms
//      debounce and the /api/compute request included);
//   4. the chart pair of 100,000 points: keystroke → redrawn chart, and the
//      longest frame while the pointer sweeps across the chart.
//   node bench/ui/workspace.mjs [runs]
import { apiClient, createOperation, createUser } from "../../tests/e2e/lib/api.mjs";
import { launchBrowser } from "../../tests/e2e/lib/browser.mjs";
import { startProgram } from "../../tests/e2e/lib/program.mjs";
import { signInByRequest } from "../../tests/e2e/lib/session.mjs";

const RUNS = Number(process.argv[2] ?? 20);
const PIN = "1357";

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const worst = (xs) => Math.max(...xs);
const ms = (x) => `${x.toFixed(1)} ms`;

/** Values around 10 with a fixed pattern, as texts with a decimal comma. */
const values = (n, salt = 0) => Array.from({ length: n }, (_, i) => (10 + 0.05 * Math.sin(i * 0.7 + salt) + 0.02 * Math.cos(i * 1.3)).toFixed(3).replace(".", ","));

const program = await startProgram({ type: "release" });
const browser = await launchBrowser();
try {
  const api = apiClient(program.url);
  const admin = await createUser(api, "Замеров", "admin", PIN);
  const { operation } = await createOperation(api, "Вал", "В-1", "Токарная", "Цех 1");
  const chars = {};
  for (const name of ["Тысяча", "Вставка", "Сто тысяч"]) {
    chars[name] = await api.post("/api/characteristics", { operationId: operation.id, name, unit: "мм", nominal: 10, lsl: 9.8, usl: 10.2, subgroupSize: 1 });
  }
  const draft = await api.post("/api/sessions", { characteristicId: chars["Тысяча"].id, userId: admin.id });
  await api.put(`/api/sessions/${draft.id}`, { cells: values(1000), batchNo: "" });

  const context = await browser.newContext({ viewport: { width: 1920, height: 1080 }, locale: "ru-RU" });
  const page = await context.newPage();
  page.setDefaultTimeout(60_000);
  await signInByRequest(page, program.url, admin.id, PIN);

  const open = async (name) => {
    await page.goto("about:blank");
    await page.goto(`${program.url}/#/pick/${chars[name].id}`);
    await page.getByRole("button", { name: "НАЧАТЬ ИЗМЕРЕНИЯ" }).click();
    await page.getByRole("button", { name: "+ строка" }).waitFor();
  };
  // Key down → the frame after it is drawn (a task queued from the next animation frame runs after paint).
  // Key down → the input handled and the grid re-rendered (a task queued from the input event runs
  // after React's synchronous commit), and key down → the frame after it drawn.
  await page.addInitScript(() => {
    window.__keys = [];
    window.__handled = [];
    let t0 = 0;
    window.addEventListener("keydown", () => {
      t0 = performance.now();
      requestAnimationFrame(() => setTimeout(() => window.__keys.push(performance.now() - t0), 0));
    }, true);
    window.addEventListener("input", () => {
      setTimeout(() => window.__handled.push(performance.now() - t0), 0);
    });
  });

  // 1. Keystrokes in the grid of 1,000 restored rows.
  await open("Тысяча");
  await page.getByText("Черновик восстановлен", { exact: false }).waitFor();
  await page.getByText("Строк: 1000").waitFor();
  await page.getByLabel("3.1", { exact: true }).click();
  await page.evaluate(() => {
    window.__keys = [];
    window.__handled = [];
  });
  for (let i = 0; i < RUNS; i++) {
    await page.keyboard.press(String(i % 10));
    await page.waitForTimeout(30);
  }
  await page.waitForFunction((n) => window.__keys.length >= n, RUNS);
  const keys = await page.evaluate(() => window.__keys);
  const handled = await page.evaluate(() => window.__handled);

  // 2 and 3. Paste 10,000 rows, then type one more value and wait for the chart of 10,001 points.
  const paste = [];
  const redraw = [];
  const pasteText = values(10_000, 1).join("\r\n");
  for (let i = 0; i < Math.min(RUNS, 5); i++) {
    await open("Вставка");
    await page.waitForTimeout(500);
    await page.getByRole("button", { name: "Очистить" }).click();
    await page.getByText("Строк: 10", { exact: true }).waitFor();
    await page.getByLabel("1.1", { exact: true }).click();
    paste.push(
      await page.evaluate(
        (text) =>
          new Promise((resolve) => {
            const t0 = performance.now();
            const data = new DataTransfer();
            data.setData("text/plain", text);
            document.activeElement.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
            requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0), 0));
          }),
        pasteText,
      ),
    );
    await page.getByText("Вставлено строк: 10000").waitFor();
    await page.getByText("XMR n=1 · 10000").waitFor();
    await page.waitForTimeout(300);
    redraw.push(await typeAndWaitForChart(page, 10_001));
  }

  // 4. 100,000 points.
  await open("Сто тысяч");
  await page.getByLabel("1.1", { exact: true }).click();
  const big = values(100_000, 2).join("\n");
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.setData("text/plain", text);
    document.activeElement.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  }, big);
  await page.getByText("XMR n=1 · 100000").waitFor();
  await page.waitForTimeout(500);
  const bigRedraw = await typeAndWaitForChart(page, 100_001);
  const box = await page.locator('[data-chart="pair"]').boundingBox();
  const frames = await page.evaluate(() => {
    window.__frames = [];
    let last = performance.now();
    const tick = (t) => {
      window.__frames.push(t - last);
      last = t;
      if (window.__frames.length < 400) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  void frames;
  for (let i = 0; i <= 40; i++) {
    await page.mouse.move(box.x + 40 + ((box.width - 80) * i) / 40, box.y + box.height * 0.3);
  }
  const sweep = await page.evaluate(() => window.__frames.slice(1));

  console.log(`keystroke in a 1,000-row grid, key down → handled and rendered: median ${ms(median(handled))}, worst ${ms(worst(handled))}; → next frame drawn: median ${ms(median(keys))}, worst ${ms(worst(keys))} (${keys.length} keys; budget 16 ms)`);
  console.log(`paste of 10,000 rows → frame: median ${ms(median(paste))}, worst ${ms(worst(paste))} (budget 1 s)`);
  const fig = redraw.map((r) => r.figures);
  const chart = redraw.map((r) => r.chart);
  console.log(`last keystroke → figures of 10,001 points: median ${ms(median(fig))}, worst ${ms(worst(fig))}; → redrawn chart: median ${ms(median(chart))}, worst ${ms(worst(chart))} (budget 400 ms, 200 ms debounce included)`);
  console.log(`chart pair of 100,001 points: keystroke → figures ${ms(bigRedraw.figures)}, → redrawn ${ms(bigRedraw.chart)}; pointer sweep: longest frame ${ms(worst(sweep))}, median ${ms(median(sweep))}`);
} finally {
  await browser.close();
  await program.stop();
}

/** Adds a row, types a value into it and waits for the figures and the chart of `points` points. */
async function typeAndWaitForChart(page, points) {
  const row = points;
  await page.getByRole("button", { name: "+ строка" }).click();
  const input = page.getByLabel(`${row}.1`, { exact: true });
  await input.click();
  await page.waitForTimeout(300);
  return page.evaluate(
    (n) =>
      new Promise((resolve) => {
        const t0 = performance.now();
        const input = document.activeElement;
        const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
        set.call(input, "10");
        input.dispatchEvent(new Event("input", { bubbles: true }));
        const want = `XMR n=1 · ${n}`;
        const check = () => {
          if ([...document.querySelectorAll("dd")].some((d) => d.textContent === want)) {
            const figures = performance.now() - t0;
            // The chart draws in the frame after the figures change.
            requestAnimationFrame(() => requestAnimationFrame(() => resolve({ figures, chart: performance.now() - t0 })));
          } else {
            requestAnimationFrame(check);
          }
        };
        check();
      }),
    points,
  );
}
