// Writes PNG pictures of every route at 1024×600 and 1920×1080 into the
// folder given as the argument. See tools/screenshots.
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { apiClient } from "../tests/e2e/lib/api.mjs";
import { launchBrowser } from "../tests/e2e/lib/browser.mjs";
import { DEMO_PIN, DEMO_USERS, seedDemo } from "../tests/e2e/lib/demo.mjs";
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

async function shoot(page, size, name) {
  await page.waitForTimeout(150); // fonts and layout settle
  await page.screenshot({ path: path.join(out, `${name}-${size.name}.png`) });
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
  await page.goto(`${program.url}/#/user`);
  await page.evaluate(async ({ userId, pin }) => {
    const res = await fetch("/api/auth/login", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ userId, secret: pin }),
    });
    if (!res.ok) throw new Error(await res.text());
  }, { userId, pin: DEMO_PIN });
}

// A full load of the route (a hash change alone would keep the page's state).
async function open(page, program, hash, waitText) {
  await page.goto("about:blank");
  await page.goto(`${program.url}/${hash}`);
  if (waitText) {
    await page.getByText(waitText, { exact: false }).first().waitFor();
  }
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
      for (const [hash, name] of [
        ["#/catalog", "09-catalog"],
        ["#/catalog/si", "10-catalog-si"],
        ["#/catalog/users", "11-catalog-users"],
        ["#/msa", "13-msa"],
        ["#/learn", "14-learn"],
        ["#/learn/xmr", "15-learn-topic"],
      ]) {
        await page.goto(`${demo.url}/${hash}`);
        await page.getByText("Раздел появится").first().waitFor();
        await shoot(page, size, name);
      }
      await page.getByRole("button", { name: "Настройки" }).click();
      await page.getByText("Справочники и настройки (M-REF)").waitFor();
      await shoot(page, size, "16-settings");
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
