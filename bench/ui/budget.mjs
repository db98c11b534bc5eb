// The interface's budgets on the real program (release build) and Debian's
// Chromium:
//   1. JavaScript the first screen loads, gzip-compressed;
//   2. navigation → sign-in terminal usable (a user tile in the page),
//      measured inside the page from the navigation start, fresh profile
//      each run (nothing cached);
//   3. the picker over 2,000 characteristics: route change → the
//      preselected characteristic's passport and its 1,010-item column
//      drawn (the catalogue tree request included).
//   node bench/ui/budget.mjs [runs]
import { gzipSync } from "node:zlib";
import { apiClient, createUser } from "../../tests/e2e/lib/api.mjs";
import { launchBrowser } from "../../tests/e2e/lib/browser.mjs";
import { startProgram } from "../../tests/e2e/lib/program.mjs";
import { signInByRequest } from "../../tests/e2e/lib/session.mjs";

const RUNS = Number(process.argv[2] ?? 20);
const PIN = "1357";

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const worst = (xs) => Math.max(...xs);
const ms = (x) => `${x.toFixed(0)} ms`;

// Records when the first user tile is in the page (React has attached its
// handlers by then: the tile is usable).
function markUsable() {
  new MutationObserver((_, obs) => {
    if (document.querySelector("button.tile") !== null) {
      window.__usableAt = performance.now();
      obs.disconnect();
    }
  }).observe(document, { childList: true, subtree: true });
}

const program = await startProgram({ type: "release" });
const browser = await launchBrowser();
try {
  const api = apiClient(program.url);
  const admin = await createUser(api, "Замеров", "admin", PIN);

  // 1 and 2: the sign-in terminal, first from a fresh profile (cold), then
  // reloaded in the same profile (warm: cached files revalidated, compiled
  // script reused).
  const cold = [];
  const warm = [];
  let scripts = null;
  for (let i = 0; i < RUNS; i++) {
    const context = await browser.newContext({ viewport: { width: 1024, height: 600 } });
    const page = await context.newPage();
    await page.addInitScript(markUsable);
    const bodies = [];
    const collect = (res) => {
      if (res.request().resourceType() === "script") {
        bodies.push(res.body().then((b) => ({ url: res.url(), raw: b.length, gz: gzipSync(b, { level: 9 }).length })));
      }
    };
    page.on("response", collect);
    await page.goto(`${program.url}/`);
    await page.waitForFunction(() => window.__usableAt !== undefined);
    cold.push(await page.evaluate(() => window.__usableAt));
    scripts ??= await Promise.all(bodies);
    page.off("response", collect);
    for (let w = 0; w < 2; w++) {
      await page.reload();
      await page.waitForFunction(() => window.__usableAt !== undefined);
    }
    warm.push(await page.evaluate(() => window.__usableAt));
    await context.close();
  }
  const gz = scripts.reduce((s, x) => s + x.gz, 0);
  const raw = scripts.reduce((s, x) => s + x.raw, 0);
  console.log(`первый экран: скриптов ${scripts.length}, ${(raw / 1024).toFixed(1)} KB, gzip ${(gz / 1024).toFixed(1)} KB (бюджет 300 KB)`);
  console.log(`навигация → терминал готов, новый профиль (${RUNS} прогонов): медиана ${ms(median(cold))}, худший ${ms(worst(cold))} (бюджет 500 ms)`);
  console.log(`навигация → терминал готов, повторный заход (${RUNS} прогонов): медиана ${ms(median(warm))}, худший ${ms(worst(warm))} (бюджет 500 ms)`);

  // 3: the picker over 2,000 characteristics: 20 products × 5 operations; the
  // first operation holds 1,010 of them, the other 99 hold 10 each.
  const BIG = 1010;
  let big = null;
  for (let p = 1; p <= 20; p++) {
    const product = await api.post("/api/products", { name: `Изделие ${String(p).padStart(2, "0")}`, drawingNo: `Ч-${p}` });
    for (let o = 1; o <= 5; o++) {
      const operation = await api.post("/api/operations", { productId: product.id, name: `Операция ${o}`, workshop: "Цех 1" });
      const count = p === 1 && o === 1 ? BIG : 10;
      for (let c = 1; c <= count; c++) {
        const ch = await api.post("/api/characteristics", {
          operationId: operation.id, name: `Размер ${p}.${o}.${String(c).padStart(4, "0")}`, unit: "мм",
          nominal: 10, lsl: 9.9, usl: 10.1, subgroupSize: 1 + (c % 12),
        });
        if (p === 1 && o === 1 && c === 500) {
          big = ch;
        }
      }
    }
  }
  const tree = await api.get("/api/tree");
  const treeBytes = Buffer.byteLength(JSON.stringify(tree));
  const total = tree.reduce((n, p) => n + p.operations.reduce((m, o) => m + o.characteristics.length, 0), 0);

  const context = await browser.newContext({ viewport: { width: 1920, height: 1080 } });
  const signIn = await context.newPage();
  await signInByRequest(signIn, program.url, admin.id, PIN);
  await signIn.close();
  const page = await context.newPage();
  await page.goto(`${program.url}/#/pick`);
  await page.getByText("Что измеряем?").waitFor();
  const picks = [];
  for (let i = 0; i < RUNS; i++) {
    await page.evaluate(() => {
      window.location.hash = "#/pick";
    });
    await page.getByText("Изделие 01").waitFor();
    picks.push(await page.evaluate(({ id, name, count }) => new Promise((resolve) => {
      const t0 = performance.now();
      const done = () => {
        const dd = document.querySelector(".passport dd");
        const items = document.querySelectorAll('[aria-label="Характеристика"] .picker__item').length;
        return dd?.textContent === name && items === count;
      };
      new MutationObserver((_, obs) => {
        if (done()) {
          obs.disconnect();
          requestAnimationFrame(() => resolve(performance.now() - t0)); // drawn, not only in the DOM
        }
      }).observe(document.body, { childList: true, subtree: true, characterData: true });
      window.location.hash = `#/pick/${id}`;
    }), { id: big.id, name: big.name, count: BIG }));
  }
  await context.close();
  console.log(`выбор характеристики (${total} в справочнике, ${BIG} в колонке, /api/tree ${(treeBytes / 1024).toFixed(0)} KB; ${RUNS} прогонов): медиана ${ms(median(picks))}, худший ${ms(worst(picks))} (бюджет 200 ms)`);
} finally {
  await browser.close();
  await program.stop();
}
