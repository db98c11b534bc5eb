// Writes PNG pictures of every route at 1024×600 and 1920×1080 into the
// folder given as the argument. See tools/screenshots.
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { apiClient } from "../tests/e2e/lib/api.mjs";
import { launchBrowser } from "../tests/e2e/lib/browser.mjs";
import { DEMO_PIN, DEMO_USERS, GRR_REFERENCE, seedDemo } from "../tests/e2e/lib/demo.mjs";
import { signInByRequest } from "../tests/e2e/lib/session.mjs";
import { startProgram } from "../tests/e2e/lib/program.mjs";
import { journalShots } from "./screenshots-journal.mjs";
import { workspaceShots } from "./screenshots-workspace.mjs";

const SIZES = [
  { name: "1024x600", width: 1024, height: 600 },
  { name: "1920x1080", width: 1920, height: 1080 },
];

const out = path.resolve(process.argv[2] ?? "");
await mkdir(out, { recursive: true });

const browser = await launchBrowser();
let written = 0;

async function shoot(page, size, name, fullPage = false) {
  await page.waitForTimeout(150); // fonts and layout settle
  await page.screenshot({ path: path.join(out, `${name}-${size.name}.png`), fullPage });
  written++;
}

async function withPage(program, size, fn) {
  const context = await browser.newContext({ viewport: { width: size.width, height: size.height }, locale: "ru-RU" });
  const page = await context.newPage();
  try {
    await fn(page);
  } finally {
    await context.close();
  }
}

async function signInAs(page, program, userId) {
  await signInByRequest(page, program.url, userId, DEMO_PIN);
}

// A full load of the route (a hash change alone would keep the page's state).
async function open(page, program, hash, waitText) {
  await page.goto("about:blank");
  await page.goto(`${program.url}/${hash}`);
  if (waitText) {
    await page.getByText(waitText, { exact: false }).first().waitFor();
  }
}

/** Instruments in each verification state, one of them on a characteristic. */
async function seedInstruments(api, chars) {
  const day = (shift) => {
    const d = new Date();
    d.setDate(d.getDate() + shift);
    return [d.getFullYear(), d.getMonth() + 1, d.getDate()].map((n) => String(n).padStart(2, "0")).join("-");
  };
  const micrometer = await api.post("/api/instruments", {
    designation: "М-25-0147", kind: "Микрометр гладкий", unit: "мм", resolution: 0.001, rangeMin: 0, rangeMax: 25,
    verifiedAt: day(-300), verifiedUntil: day(65), note: "ОТК, шкаф 2",
  });
  await api.post("/api/instruments", {
    designation: "ШЦ-125-031", kind: "Штангенциркуль", unit: "мм", resolution: 0.01, rangeMin: 0, rangeMax: 125,
    verifiedAt: day(-350), verifiedUntil: day(12), note: "",
  });
  await api.post("/api/instruments", {
    designation: "ИЧ-10-008", kind: "Индикатор часового типа", unit: "мм", resolution: 0.01, rangeMin: 0, rangeMax: 10,
    verifiedAt: day(-400), verifiedUntil: day(-3), note: "в ремонт",
  });
  await api.post("/api/instruments", { designation: "Калибр-пробка 35k6", kind: "", unit: "", verifiedUntil: "", note: "" });
  const c = chars["Диаметр Ø20h7"];
  await api.put(`/api/characteristics/${c.id}`, { ...c, instrumentId: micrometer.id });
}

/** The catalogue's tabs and the editor of every record kind. */
async function catalogueShots(page, size) {
  await open(page, demo, "#/catalog", "Вал приводной");
  await shoot(page, size, "09-catalog");
  const editor = page.getByRole("complementary");
  await page.getByText("Диаметр Ø20h7").click();
  await editor.getByText("Паспорт характеристики").waitFor();
  await shoot(page, size, "09a-catalog-characteristic");
  await editor.getByText("Симметричный ±").click();
  await editor.getByLabel("Допуск ± Δ").fill("0,021");
  await editor.getByLabel("Объём подгруппы n").fill("5,x");
  await shoot(page, size, "09b-catalog-characteristic-symmetric");
  await editor.getByLabel("Модель распределения (воспроизводимость)").selectOption("weibull");
  await shoot(page, size, "09b1-catalog-characteristic-model");
  await page.getByText("Токарная чистовая").click();
  await editor.getByText("Операция", { exact: true }).waitFor();
  await shoot(page, size, "09c-catalog-operation");
  await page.getByRole("button", { name: "+ Изделие" }).click();
  await editor.getByLabel("Наименование", { exact: true }).fill("   ");
  await editor.getByRole("button", { name: "Сохранить" }).click();
  await editor.getByText("⚠ наименование изделия обязательно").waitFor();
  await shoot(page, size, "09d-catalog-product-refused");
  await page.locator("input[type=search]").fill("диаметр");
  await shoot(page, size, "09e-catalog-search");
  await page.getByRole("button", { name: "Средства измерения" }).click();
  await page.getByText("Штангенциркуль № ШЦ-125-031").waitFor();
  await shoot(page, size, "10-catalog-si");
  await page.getByText("Микрометр гладкий № М-25-0147").click();
  await shoot(page, size, "10a-catalog-instrument");
  await page.getByRole("button", { name: "Пользователи" }).click();
  await page.getByText(DEMO_USERS.engineer).waitFor();
  await shoot(page, size, "11-catalog-users");
  await page.getByRole("button", { name: "+ Пользователь" }).click();
  await editor.getByRole("button", { name: "Сохранить" }).click();
  await editor.getByText("⚠ Выберите роль пользователя.").waitFor();
  await shoot(page, size, "11a-catalog-user-new");
}

/** The learning index and the three articles with live illustrations. */
async function learningShots(page, size) {
  await open(page, demo, "#/learn", "SPC — контрольные карты");
  await shoot(page, size, "14-learn");
  for (const [topic, name] of [["xmr", "15-learn-xmr"], ["semaphore", "15a-learn-semaphore"], ["components", "15b-learn-components"]]) {
    await open(page, demo, `#/learn/${topic}`, "Что это");
    const figure = page.locator("figure");
    await figure.scrollIntoViewIfNeeded();
    if (topic !== "semaphore") {
      await figure.locator("canvas").first().waitFor();
    }
    await shoot(page, size, name);
  }
}

/** The settings dialog, its data section, and the section with a restore waiting. */
async function settingsShots(page, size) {
  await open(page, demo, "#/pick", "Что измеряем?");
  await page.getByRole("button", { name: "Настройки" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByText(/^База: /).waitFor();
  await shoot(page, size, "16-settings");
  await dialog.getByLabel("Годно <").fill("30");
  await dialog.getByLabel("Условно ≤").fill("10");
  await dialog.getByRole("button", { name: "Сохранить" }).click();
  await dialog.getByText("⚠ Пороги GRR", { exact: false }).waitFor();
  await dialog.evaluate((d) => {
    d.scrollTop = d.scrollHeight;
  });
  await shoot(page, size, "16a-settings-data-refused");
  await page.evaluate(async () => {
    const backup = await (await fetch("/api/backup")).blob();
    const form = new FormData();
    form.append("file", backup, "copy.spcdb");
    const res = await fetch("/api/restore", { method: "POST", body: form });
    if (!res.ok) throw new Error(await res.text());
  });
  await open(page, demo, "#/pick", "Что измеряем?");
  await page.getByRole("button", { name: "Настройки" }).click();
  await dialog.getByText("⏳", { exact: false }).waitFor();
  await dialog.evaluate((d) => {
    d.scrollTop = d.scrollHeight;
  });
  await shoot(page, size, "16b-settings-pending-restore");
  // The upload is withdrawn so that its banner stays off the screens after this one.
  await page.evaluate(async () => {
    const res = await fetch("/api/restore", { method: "DELETE" });
    if (!res.ok) throw new Error(await res.text());
  });
}

const ru = (v) => String(Math.round(v * 1e4) / 1e4).replace(".", ",");

/** A gauge study of 10 parts × 2 operators × 2 trials: parts spread by `spread`, noise by `noise`. */
function grrCells(spread, noise) {
  const wobble = [0.3, -0.5, 0.8, -0.2, 0.6, -0.9, 0.1, 0.4, -0.7, 0.2, -0.3, 0.9];
  const cells = [];
  for (let p = 0; p < 10; p++) {
    for (let k = 0; k < 4; k++) {
      cells.push(ru(10 + spread * (p - 4.5) / 10 + noise * wobble[(p * 5 + k * 3) % wobble.length] + (k >= 2 ? noise * 0.4 : 0)));
    }
  }
  return cells;
}

async function openMsaWith(page, program, grrDraft, stabDraft, waitText) {
  // Away from the section first: it stores its own drafts when the page is left.
  await page.goto("about:blank");
  await page.goto(`${program.url}/#/user`);
  await page.evaluate(({ grrDraft, stabDraft }) => {
    localStorage.clear();
    if (grrDraft) localStorage.setItem("msa-draft-v1", JSON.stringify({ ...grrDraft, savedAt: Date.now() }));
    if (stabDraft) localStorage.setItem("msa-stab-draft-v1", JSON.stringify({ ...stabDraft, savedAt: Date.now() }));
  }, { grrDraft, stabDraft });
  await open(page, program, "#/msa", "Gage R&R");
  if (stabDraft) {
    await page.getByRole("tab", { name: "Стабильность СИ" }).click();
    if (waitText) {
      await page.getByRole("button", { name: "Оценить стабильность" }).click();
    }
  }
  if (waitText) {
    await page.getByText(waitText, { exact: false }).first().waitFor();
    await page.waitForTimeout(400); // the chart is drawn
  }
}

async function shootMsa(page, program, size, chars) {
  const base = { lsl: "", usl: "", paramName: "Длина общая", unit: "мм", characteristicId: null, instrumentId: null };
  const reference = { ...base, method: "ANOVA", parts: 10, operators: 3, trials: 3, cells: GRR_REFERENCE.flat().map(ru),
    operatorNames: ["Петрова Анна Сергеевна", "Кузнецова Ольга", ""], characteristicId: chars["Длина общая"].id };
  await page.goto(`${program.url}/#/user`);
  await openMsaWith(page, program, null, null, null);
  await shoot(page, size, "13-msa");
  await openMsaWith(page, program, reference, null, "Средние квадраты (ANOVA)");
  await shoot(page, size, "13a-msa-anova-pooled", true);
  await openMsaWith(page, program, { ...reference, method: "ARM", lsl: "-2,5", usl: "2,5" }, null, "Лист сбора данных");
  await shoot(page, size, "13b-msa-arm-tolerance", true);
  const range = { ...base, method: "RANGE", parts: 10, operators: 2, trials: 2, cells: GRR_REFERENCE.flatMap((r) => [ru(r[0]), ru(r[3])]) };
  await openMsaWith(page, program, { ...range, lsl: "-4", usl: "4" }, null, "Метод размахов — быстрая приёмка");
  await shoot(page, size, "13c-msa-range-limits", true);
  await openMsaWith(page, program, range, null, "Метод размахов оценивается только по допуску");
  await shoot(page, size, "13d-msa-range-no-limits", true);
  const two = { ...base, parts: 10, operators: 2, trials: 2 };
  await openMsaWith(page, program, { ...two, method: "ANOVA", cells: grrCells(3, 0.02) }, null, "ГОДНО (< 10 %)");
  await shoot(page, size, "13e-msa-acceptable", true);
  await openMsaWith(page, program, { ...two, method: "ANOVA", cells: grrCells(0.3, 0.3) }, null, "НЕГОДНО (> 30 %)");
  await shoot(page, size, "13f-msa-unacceptable", true);
  const partial = grrCells(3, 0.3);
  partial.splice(20, 2, "", "x");
  partial.splice(36, 4, "", "", "", "");
  await openMsaWith(page, program, { ...two, method: "ARM", cells: partial, usl: "12" }, null, "Детали заполнены частично");
  await shoot(page, size, "13g-msa-partial-notes", true);

  const stable = Array.from({ length: 25 }, (_, g) => [10 + 0.004 * ((g * 7) % 5), 10.008 - 0.004 * (g % 3), 10.004 + 0.002 * (g % 4)]);
  const drift = stable.map((row, g) => row.map((v) => ru(v + (g > 17 ? 0.02 : 0))));
  await openMsaWith(page, program, null, { trials: 3, cells: [], reference: "", unit: "мм" }, null);
  await shoot(page, size, "13h-msa-stability-empty");
  await openMsaWith(page, program, null, { trials: 3, cells: stable.flat().map(ru), reference: "10,005", unit: "мм" }, "ИЗМЕРИТЕЛЬНАЯ СИСТЕМА");
  await shoot(page, size, "13i-msa-stability-stable", true);
  await openMsaWith(page, program, null, { trials: 3, cells: drift.flat(), reference: "", unit: "мм" }, "ИЗМЕРИТЕЛЬНАЯ СИСТЕМА");
  await shoot(page, size, "13j-msa-stability-unstable", true);
  await openMsaWith(page, program, null, { trials: 1, cells: stable.slice(0, 12).map((r) => ru(r[0])), reference: "", unit: "мм" }, "меньше рекомендованных 20");
  await shoot(page, size, "13k-msa-stability-few-groups", true);

  // The printed protocol of the reference study.
  await openMsaWith(page, program, { ...reference, lsl: "-2,5", usl: "2,5" }, null, "Средние квадраты (ANOVA)");
  const popup = page.waitForEvent("popup");
  await page.getByRole("button", { name: "Протокол PDF" }).click();
  const print = await popup;
  await print.waitForLoadState();
  await print.setViewportSize({ width: size.width, height: size.height });
  await print.waitForTimeout(300);
  await print.screenshot({ path: path.join(out, `13l-msa-grr-print-${size.name}.png`), fullPage: true });
  written++;
  await print.close();
}

// An empty database: the bootstrap tile, then the bootstrap pseudo-user's banner.
const empty = await startProgram({ type: "release" });
try {
  for (const size of SIZES) {
    await withPage(empty, size, async (page) => {
      await page.goto(`${empty.url}/`);
      await page.getByText("вход без PIN — создать первого администратора").waitFor();
      await shoot(page, size, "00-user-bootstrap");
      await page.getByText("вход без PIN — создать первого администратора").click();
      await page.getByText("Справочник пуст.", { exact: false }).waitFor();
      await shoot(page, size, "01-pick-bootstrap-banner");
    });
  }
} finally {
  await empty.stop();
}

const demo = await startProgram({ type: "release" });
try {
  const api = apiClient(demo.url);
  const { admin, controller, chars } = await seedDemo(api);
  const diameter = chars["Диаметр Ø20h7"].id;
  await seedInstruments(api, chars);
  await api.post("/api/auth/set-secret", { userId: controller.id, secret: DEMO_PIN });

  for (const size of SIZES) {
    await withPage(demo, size, async (page) => {
      await page.goto(`${demo.url}/`);
      await page.getByText(DEMO_USERS.admin).waitFor();
      await shoot(page, size, "02-user");
      await page.getByText(DEMO_USERS.engineer).click();
      await page.getByPlaceholder("PIN").fill("12");
      await page.getByRole("button", { name: "Войти" }).click();
      await page.getByPlaceholder("повторите PIN").waitFor();
      await page.getByPlaceholder("повторите PIN").fill("34");
      await page.getByRole("button", { name: "Установить и войти" }).click();
      await page.getByText("PIN — не короче 4 символов.").waitFor();
      await shoot(page, size, "03-user-set-pin");
      await page.getByRole("button", { name: "← Назад" }).click();
      await page.getByText(DEMO_USERS.admin).click();
      await page.getByPlaceholder("PIN").fill("0000");
      await page.getByRole("button", { name: "Войти" }).click();
      await page.getByText("неверный PIN/пароль").waitFor();
      await shoot(page, size, "04-user-wrong-pin");
    });

    await withPage(demo, size, async (page) => {
      await signInAs(page, demo, admin.id);
      await open(page, demo, "#/pick", "Что измеряем?");
      await page.getByText("Вал приводной").waitFor();
      await shoot(page, size, "05-pick");
      await open(page, demo, `#/pick/${diameter}`, "НАЧАТЬ ИЗМЕРЕНИЯ");
      await shoot(page, size, "06-pick-preselected");
      await page.getByRole("button", { name: "НАЧАТЬ ИЗМЕРЕНИЯ" }).click();
      await page.getByRole("button", { name: "+ строка" }).waitFor();
      await shoot(page, size, "07-control");
      await page.getByRole("button", { name: "СМЕНИТЬ ▾" }).click();
      await page.getByText("Шлифовальная").click();
      await page.getByText("Шероховатость Ra").click();
      await page.getByRole("button", { name: "НАЧАТЬ ИЗМЕРЕНИЯ" }).click();
      await page.getByRole("button", { name: "+ строка" }).waitFor();
      await page.getByRole("button", { name: "СМЕНИТЬ ▾" }).click();
      await page.getByText("Недавние").waitFor();
      await shoot(page, size, "08-pick-recents");
      await catalogueShots(page, size);
      await learningShots(page, size);
      await settingsShots(page, size);
    });

    await withPage(demo, size, async (page) => {
      await signInAs(page, demo, admin.id);
      await shootMsa(page, demo, size, chars);
    });

    await withPage(demo, size, async (page) => {
      await signInAs(page, demo, controller.id);
      await open(page, demo, "#/journal", "Что измеряем?");
      await page.getByText("Вал приводной").click();
      await page.getByText("Токарная чистовая").click();
      await page.getByText("Длина общая").click();
      await shoot(page, size, "17-pick-controller");
    });
  }
  written += await workspaceShots({ browser, program: demo, api, adminId: admin.id, out, sizes: SIZES });
  written += await journalShots({ browser, program: demo, api, adminId: admin.id, out, sizes: SIZES });
  console.log(`снимков: ${written} → ${out}`);
} finally {
  await demo.stop();
  await browser.close();
}
