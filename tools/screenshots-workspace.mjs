// Pictures of the measurement workspace: X-MR and X̄-R charts in every status
// (with rule hits, an out-of-limit point and events), a p chart, the
// explanation drawer, the detection chart and the printed protocols, in
// force and voided. Called by tools/screenshots.mjs with its running demo
// program.
import path from "node:path";
import { DEMO_PIN } from "../tests/e2e/lib/demo.mjs";
import { signInByRequest } from "../tests/e2e/lib/session.mjs";

/** Normal-looking numbers from a fixed seed (the pictures stay the same run to run). */
function normals(count, seed) {
  let s = seed;
  const next = () => {
    s = (s * 1103515245 + 12345) % 2147483648;
    return (s + 1) / 2147483649;
  };
  const out = [];
  for (let i = 0; i < count; i++) {
    out.push(Math.sqrt(-2 * Math.log(next())) * Math.cos(2 * Math.PI * next()));
  }
  return out;
}

const comma = (v, d = 3) => v.toFixed(d).replace(".", ",");

export async function workspaceShots({ browser, program, api, adminId, out, sizes }) {
  let written = 0;
  await api.post("/api/auth/login", { userId: adminId, secret: DEMO_PIN });
  const { id: productId } = await api.post("/api/products", { name: "Втулка", drawingNo: "ВТ-12.004" });
  const operation = await api.post("/api/operations", { productId, name: "Расточная", workshop: "Цех 4" });
  const cases = [];
  async function add(name, c, cells, events = []) {
    const ch = await api.post("/api/characteristics", { operationId: operation.id, name, unit: "мм", ...c });
    const draft = await api.post("/api/sessions", { characteristicId: ch.id, userId: adminId });
    await api.put(`/api/sessions/${draft.id}`, { cells, batchNo: "П-118" });
    for (const e of events) {
      await api.post("/api/events", { sessionId: draft.id, createdBy: "Иванов Игорь Петрович", comment: "", ...e });
    }
    cases.push({ id: ch.id, name });
    return ch.id;
  }
  const tol = { nominal: 10, lsl: 9.9, usl: 10.1, subgroupSize: 1 };
  const z = normals(30, 7);
  const series = (sigma, shift = 0) => z.map((v) => comma(10 + shift + sigma * v));
  await add("Ø10 отлично", tol, series(0.008));
  await add("Ø10 приемлемо", tol, series(0.02));
  // Warning, with a run on one side (a rule hit) and two events.
  const warn = series(0.025).map((v, i) => (i >= 12 && i < 20 ? comma(10.03 + 0.004 * (i % 3)) : v));
  await add("Ø10 внимание", tol, warn, [
    { pointIndex: 12, eventType: "Смена оснастки" },
    { pointIndex: 20, eventType: "Переналадка", comment: "подналадка резца" },
  ]);
  // Critical, with a point beyond the control limits.
  const crit = series(0.04);
  crit[17] = "10,26";
  await add("Ø10 критический", tol, crit);
  // X̄-R with subgroups of 3 and a tolerance of ±0,2: the spread sets Cpk.
  const zr = normals(45, 11);
  const subgroups = (sigma, shift = 0) => zr.map((v) => comma(50 + shift + sigma * v));
  const xr = { nominal: 50, lsl: 49.8, usl: 50.2, subgroupSize: 3 };
  await add("Длина отлично", xr, subgroups(0.03));
  await add("Длина приемлемо", xr, subgroups(0.04, 0.02));
  await add("Длина внимание", xr, subgroups(0.05, 0.03));
  const xrCrit = subgroups(0.07, 0.04);
  xrCrit.splice(30, 3, "50,31", "50,28", "50,33");
  await add("Длина критический", xr, xrCrit);
  // One-sided runout judged on the model the program picks, and a process parameter without a tolerance.
  const runout = normals(30, 5).map((v) => comma(0.01 * Math.exp(0.6 * v), 4));
  await add("Биение ≤ 0,05 (авто)", { nominal: null, lsl: null, usl: 0.05, subgroupSize: 1, distribution: "auto" }, runout);
  await add("Температура без допуска", { nominal: null, lsl: null, usl: null, subgroupSize: 1, unit: "°C" }, series(0.5, 40));
  // Phase II: limits fixed from the first 20 points of a stable run; the last ten shift up.
  const fixedValues = series(0.02).map((v, i) => (i >= 20 ? comma(10.045 + 0.02 * z[i]) : v));
  const fixedId = await add("Ø10 границы зафиксированы", tol, fixedValues);
  await api.post(`/api/characteristics/${fixedId}/baselines`, {
    chartType: "XMR",
    values: fixedValues.slice(0, 20).map((v) => Number(v.replace(",", "."))),
    reason: "процесс стабилен после наладки станка",
    source: "черновик",
  });
  const sizesP = [50, 50, 48, 52, 50, 60, 50, 45, 50, 50, 55, 50, 50, 40, 50];
  const defects = [2, 3, 1, 4, 2, 3, 9, 2, 1, 3, 2, 0, 2, 1, 3];
  await add("Брак покрытия", { unit: "", dataKind: "attribute", chartType: "P", subgroupSize: 50 }, sizesP.flatMap((n, i) => [String(n), String(defects[i])]));

  const statuses = [
    ["Ø10 отлично", "20-control-xmr-excellent"],
    ["Ø10 приемлемо", "21-control-xmr-acceptable"],
    ["Ø10 внимание", "22-control-xmr-warning-rules-events"],
    ["Ø10 критический", "23-control-xmr-critical-out"],
    ["Длина отлично", "24-control-xr-excellent"],
    ["Длина приемлемо", "24a-control-xr-acceptable"],
    ["Длина внимание", "24b-control-xr-warning"],
    ["Длина критический", "24c-control-xr-critical"],
    ["Биение ≤ 0,05 (авто)", "24d-control-xmr-one-sided-model"],
    ["Температура без допуска", "24e-control-xmr-no-tolerance"],
    ["Ø10 границы зафиксированы", "24f-control-xmr-fixed-limits"],
    ["Брак покрытия", "25-control-p"],
  ];

  for (const size of sizes) {
    const context = await browser.newContext({ viewport: { width: size.width, height: size.height }, locale: "ru-RU" });
    const page = await context.newPage();
    page.setDefaultTimeout(20_000);
    try {
      await signInByRequest(page, program.url, adminId, DEMO_PIN);
      const shoot = async (name, fullPage = true) => {
        await page.waitForTimeout(300);
        await page.screenshot({ path: path.join(out, `${name}-${size.name}.png`), fullPage });
        written++;
      };
      const openCase = async (name) => {
        const c = cases.find((x) => x.name === name);
        await page.goto("about:blank");
        await page.goto(`${program.url}/#/pick/${c.id}`);
        await page.getByRole("button", { name: "НАЧАТЬ ИЗМЕРЕНИЯ" }).click();
        await page.getByText("Черновик восстановлен", { exact: false }).waitFor();
        await page.locator("[data-chart] canvas").first().waitFor();
      };
      for (const [name, file] of statuses) {
        await openCase(name);
        await shoot(file);
      }
      // The first view an inspector gets on the tablet, and the drawer.
      await openCase("Ø10 критический");
      await shoot("26-control-first-view", false);
      await page.getByTitle(/^Статус процесса/).click();
      await page.getByText("Что делать").waitFor();
      await shoot("27-control-drawer-status", false);
      await page.getByRole("button", { name: "σ̂", exact: true }).click();
      await shoot("28-control-drawer-term", false);
      // The dialog that fixes the limits, over a stable run.
      await openCase("Ø10 отлично");
      await page.getByRole("button", { name: "Зафиксировать границы…" }).click();
      await page.getByRole("dialog").waitFor();
      await shoot("24g-control-fix-limits-dialog", false);
      await page.keyboard.press("Escape");
      // Early detection.
      await openCase("Ø10 внимание");
      await page.getByRole("button", { name: "CUSUM" }).click();
      await page.locator('[data-chart="detection"] canvas').waitFor();
      await page.locator('[data-chart="detection"]').scrollIntoViewIfNeeded();
      await shoot("29-control-cusum", false);
      await page.getByRole("button", { name: "EWMA" }).click();
      await page.waitForTimeout(400);
      await shoot("30-control-ewma", false);
      // The printed protocols (saving them closes the drafts: once, at the last size).
      const printShot = async (open, file) => {
        const popup = context.waitForEvent("page");
        await open();
        const print = await popup;
        await print.waitForLoadState();
        await print.setViewportSize({ width: 900, height: 1200 });
        await print.waitForTimeout(400);
        await print.screenshot({ path: path.join(out, `${file}.png`), fullPage: true });
        written++;
        await print.close();
      };
      const printed = size !== sizes[sizes.length - 1] ? [] : [
        ["Ø10 внимание", "31-print-spc"],
        ["Брак покрытия", "32-print-attribute"],
      ];
      for (const [name, file] of printed) {
        await openCase(name);
        await printShot(() => page.getByRole("button", { name: "Экспорт PDF" }).click(), file);
      }
      // The same protocols voided, printed again from the journal.
      for (const [name, file] of printed) {
        const saved = (await api.get("/api/protocols")).find((p) => p.paramName === name);
        await api.post(`/api/protocols/${saved.id}/void`, { reason: "ошибка ввода данных: перепутаны партии" });
        await page.goto("about:blank");
        await page.goto(`${program.url}/#/journal`);
        await page.getByRole("row", { name: new RegExp(saved.protocolNo) }).click();
        await page.getByText("ПРОТОКОЛ АННУЛИРОВАН").first().waitFor();
        await page.locator("[data-chart] canvas").first().waitFor();
        await printShot(() => page.getByRole("button", { name: "Печать PDF" }).click(), `${file}-voided`);
      }
    } finally {
      await context.close();
    }
  }
  return written;
}
