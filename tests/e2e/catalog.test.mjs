// The catalogue, the settings dialog and the data transfer across the
// interface and the program.
import assert from "node:assert/strict";
import { mkdtemp, rm, truncate, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, describe, it } from "node:test";
import { apiClient, createUser } from "./lib/api.mjs";
import { launchBrowser } from "./lib/browser.mjs";
import { startProgram } from "./lib/program.mjs";
import { openRoute, signInByRequest, useProgram, waitForHash } from "./lib/session.mjs";

const PIN = "5150";
const users = {};

const env = useProgram(async (api) => {
  users.admin = await createUser(api, "Орлов", "admin", PIN); // this client is the administrator from here on
  users.engineer = await api.post("/api/users", { name: "Кравец", role: "engineer" });
  users.controller = await api.post("/api/users", { name: "Лебедев", role: "controller" });
  await api.post("/api/instruments", { designation: "М-25", kind: "Микрометр", unit: "мм", resolution: 0.001 });
  await api.post("/api/auth/set-secret", { userId: users.engineer.id, secret: PIN });
  await api.post("/api/auth/set-secret", { userId: users.controller.id, secret: PIN });
  await api.post("/api/auth/login", { userId: users.admin.id, secret: PIN });
});

/** A page signed in as the user, showing the route (a full load). */
async function pageAs(user, hash, base = env) {
  const page = await base.newPage();
  await signInByRequest(page, base.url, user.id, PIN);
  await page.goto("about:blank");
  await page.goto(`${base.url}/${hash}`);
  return page;
}

/** The API requests the page sends from now on, as "METHOD /path". */
function recordRequests(page) {
  const seen = [];
  page.on("request", (r) => {
    const u = new URL(r.url());
    if (u.pathname.startsWith("/api/")) seen.push(`${r.method()} ${u.pathname}`);
  });
  return seen;
}

describe("catalogue", () => {
  it("an engineer sees no users tab and the users route shows the items; a controller lands on the picker", async () => {
    const page = await pageAs(users.engineer, "#/catalog/users");
    await waitForHash(page, "#/catalog");
    await page.getByRole("button", { name: "Изделия и характеристики" }).waitFor();
    assert.equal(await page.getByRole("button", { name: "Пользователи" }).count(), 0);
    await page.context().close();

    const controller = await pageAs(users.controller, "#/catalog/users");
    await waitForHash(controller, "#/pick");
    await controller.getByText("Что измеряем?").waitFor();
    assert.equal(await controller.getByRole("button", { name: "Изделия" }).count(), 0);
    await controller.context().close();
  });

  it("creates a product, an operation and a characteristic with ±Δ and finds it in the picker", async () => {
    const page = await pageAs(users.engineer, "#/catalog");
    const editor = page.getByRole("complementary");
    await page.getByRole("button", { name: "+ Изделие" }).click();
    await editor.getByLabel("Наименование", { exact: true }).fill("Ось <b>опорная</b>");
    await editor.getByLabel("Чертёж №").fill("ОС-12");
    await editor.getByRole("button", { name: "Сохранить" }).click();
    const productRow = page.getByRole("row", { name: /Ось <b>опорная<\/b>/ });
    await productRow.waitFor();
    assert.equal(await editor.count(), 0, "the panel closes after a save");

    await productRow.getByRole("button", { name: "+ операция" }).click();
    await editor.getByLabel("Наименование операции").fill("Токарная");
    await editor.getByLabel("Цех").fill("Цех 2");
    await editor.getByRole("button", { name: "Сохранить" }).click();
    const operationRow = page.getByRole("row", { name: /Токарная · Цех 2/ });
    await operationRow.getByRole("button", { name: "+ характеристика" }).click();

    await editor.getByLabel("Наименование", { exact: true }).fill("Диаметр шейки");
    await editor.getByLabel("Единица").fill("мм");
    await editor.getByLabel("Номинал").fill("10");
    await editor.getByText("Симметричный ±").click();
    await editor.getByLabel("Допуск ± Δ").fill("-0,05");
    await editor.getByText("LSL (вычислено)").waitFor();
    assert.equal(await editor.locator("dd").allTextContents().then((t) => t.join(" | ")), "9,95 | 10,05");
    await editor.getByLabel("Средство измерения").selectOption({ label: "Микрометр № М-25" });
    await editor.getByRole("button", { name: "Сохранить" }).click();
    const row = page.getByRole("row", { name: /Диаметр шейки/ });
    await row.waitFor();
    assert.deepEqual(await row.locator("td").allTextContents(),
      ["Диаметр шейки", "мм", "10", "9,95", "10,05", "1", "авто · X-MR", "Микрометр № М-25"]);

    await openRoute(page, "#/pick");
    await page.getByText("Ось <b>опорная</b>").click();
    await page.getByText("Токарная").click();
    await page.getByText("9,95…10,05 мм · XMR").waitFor();
    await page.context().close();
  });

  it("imports an AQDEF file into an operation after its preview", async () => {
    const product = await env.api.post("/api/products", { name: "Втулка", drawingNo: "ВТ-101.02" });
    await env.api.post("/api/operations", { productId: product.id, name: "Расточная", workshop: "Цех 3" });
    const page = await pageAs(users.engineer, "#/catalog");
    const operationRow = page.getByRole("row", { name: /Расточная · Цех 3/ });
    await operationRow.getByRole("button", { name: "Импорт AQDEF…" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("Импорт AQDEF — Расточная").waitFor();
    await dialog.locator("input[type=file]").setInputFiles(path.join(import.meta.dirname, "../aqdef/data/three.dfq"));
    await dialog.getByRole("button", { name: "Просмотреть" }).click();
    await dialog.getByText("Файл: three.dfq · кодировка UTF-8").waitFor();
    assert.equal(await dialog.getByRole("cell", { name: "новая", exact: true }).count(), 3);
    await dialog.getByRole("button", { name: "Применить" }).click();
    await page
      .getByText("Импорт выполнен: новых характеристик 3, изменено 0, без изменений 0; значений добавлено 7.")
      .waitFor();
    const row = page.getByRole("row", { name: /Высота/ });
    await row.locator("td").first().waitFor();
    assert.deepEqual((await row.locator("td").allTextContents()).slice(0, 5), ["Высота", "мм", "4,5", "3", "6"]);
    await page.context().close();
  });

  it("shows a refusal of the program in the panel and keeps what was typed", async () => {
    const page = await pageAs(users.engineer, "#/catalog");
    await page.getByRole("button", { name: "+ Изделие" }).click();
    const editor = page.getByRole("complementary");
    await editor.getByLabel("Чертёж №").fill("БЕЗ-ИМЕНИ");
    await editor.getByRole("button", { name: "Сохранить" }).click();
    await editor.getByText("⚠ наименование изделия обязательно").waitFor();
    assert.equal(await editor.getByLabel("Чертёж №").inputValue(), "БЕЗ-ИМЕНИ");
    await page.context().close();
  });
});

describe("first administrator", () => {
  it("is made in the users tab by the bootstrap pseudo-user, whose session then ends at the terminal", async () => {
    const program = await startProgram();
    const browser = await launchBrowser();
    try {
      const page = await (await browser.newContext({ viewport: { width: 1024, height: 600 }, locale: "ru-RU" })).newPage();
      page.setDefaultTimeout(15_000);
      await page.goto(`${program.url}/`);
      await page.getByText("вход без PIN — создать первого администратора").click();
      await page.getByRole("button", { name: "Создать пользователей →" }).click();
      await waitForHash(page, "#/catalog/users");
      await page.getByText("Пользователей нет.").waitFor();
      await page.getByRole("button", { name: "+ Пользователь" }).click();
      const editor = page.getByRole("complementary");
      await editor.getByLabel("ФИО").fill("Орлова Мария");
      await editor.getByLabel("Роль").selectOption({ label: "администратор" });
      await editor.getByRole("button", { name: "Сохранить" }).click();
      // From now on only a signed-in administrator may work: the terminal offers her tile.
      await page.getByText("Кто работает за терминалом?").waitFor();
      await page.getByText("Орлова Мария").waitFor();
      assert.equal(await page.getByText("Первичная настройка").count(), 0);
    } finally {
      await browser.close();
      await program.stop();
    }
  });
});

describe("settings", () => {
  it("refuses GRR thresholds 30 / 10 locally, stores a valid change and shows a refused one", async () => {
    const page = await pageAs(users.engineer, "#/pick");
    await page.getByRole("button", { name: "Настройки" }).click();
    const dialog = page.getByRole("dialog", { name: "Справочники и настройки (M-REF)" });
    await dialog.getByLabel("Годно <").waitFor();
    assert.equal(await dialog.getByText("Выгрузка и загрузка данных — у администратора.").count(), 1);
    // The exact figures of the WE set beside it.
    await dialog.getByText("ложная тревога в среднем раз в ~92 точек; сдвиг на 1σ замечается в среднем за ~9,3 точек").waitFor();
    const requests = recordRequests(page);
    await dialog.getByLabel("Годно <").fill("30");
    await dialog.getByLabel("Условно ≤").fill("10");
    await dialog.getByRole("button", { name: "Сохранить" }).click();
    await dialog.getByText("⚠ Пороги GRR: заполните все три поля; «годно» < «условно», ndc ≥ 1.").waitFor();
    assert.deepEqual(requests, []);

    await dialog.getByLabel("Годно <").fill("12,5");
    await dialog.getByLabel("Условно ≤").fill("30");
    await dialog.getByLabel("Отлично ≥").fill("1,2");
    await dialog.getByRole("button", { name: "Сохранить" }).click();
    await dialog.getByText("⚠ пороги должны убывать: excellent ≥ acceptable ≥ warning").waitFor();
    assert.ok(requests.includes("PUT /api/config"));

    await dialog.getByLabel("Отлично ≥").fill("2");
    await dialog.getByLabel("Цеха (по одному в строке)").fill("Цех 1\n  Цех 9  \n\n");
    await dialog.getByRole("button", { name: "Сохранить" }).click();
    await dialog.waitFor({ state: "hidden" });
    const stored = await env.api.get("/api/config");
    assert.deepEqual([stored.grr.acceptPct, stored.thresholds.excellent, stored.workshops], [12.5, 2, ["Цех 1", "Цех 9"]]);
    await page.context().close();
  });
});

describe("data transfer", () => {
  const work = { dir: "" };
  after(async () => {
    if (work.dir !== "") await rm(work.dir, { recursive: true, force: true });
  });

  it("refuses a 300 MB file before any request", async () => {
    work.dir = await mkdtemp(path.join(tmpdir(), "kvarta-cat-"));
    const big = path.join(work.dir, "big.spcdb");
    await writeFile(big, "");
    await truncate(big, 300 * 1024 * 1024); // sparse: takes no room on the disk
    const page = await pageAs(users.admin, "#/pick");
    await page.getByRole("button", { name: "Настройки" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText(/^База: .* · версия структуры \d+$/).waitFor();
    await dialog.getByLabel("Файл данных (.spcdb или .db)").setInputFiles(big);
    const requests = recordRequests(page);
    let asked = false;
    page.on("dialog", (d) => {
      asked = true;
      void d.dismiss();
    });
    await dialog.getByRole("button", { name: "Загрузить данные из файла" }).click();
    await dialog.getByText("⚠ Загрузка не удалась: файл больше 256 МБ — сервер такой не примет").waitFor();
    assert.deepEqual([requests, asked], [[], false]);
    await page.context().close();
  });

  it("a staged restore shows its banner on the other screens until the upload is withdrawn", async () => {
    work.dir ||= await mkdtemp(path.join(tmpdir(), "kvarta-cat-"));
    const copy = path.join(work.dir, "staged.spcdb");
    const page = await pageAs(users.admin, "#/pick");
    const backup = await page.request.get(`${env.url}/api/backup`);
    assert.equal(backup.status(), 200);
    await writeFile(copy, await backup.body());

    await page.getByRole("button", { name: "Настройки" }).click();
    const dialog = page.getByRole("dialog");
    page.once("dialog", (d) => void d.accept());
    await dialog.getByLabel("Файл данных (.spcdb или .db)").setInputFiles(copy);
    await dialog.getByRole("button", { name: "Загрузить данные из файла" }).click();
    await dialog.getByText(/^Файл принят\./).waitFor();
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });

    const banner = page.getByText(/^⚠ Загружена копия для восстановления/);
    await page.goto(`${env.url}/#/catalog`);
    await banner.waitFor();
    await page.getByText("Это касается и работы на этом экране.").waitFor();
    await page.getByRole("button", { name: "Отменить загрузку" }).click();
    await banner.waitFor({ state: "detached" });
    // Withdrawn on the program too: a fresh load shows no banner and the settings no pending file.
    await page.reload();
    await page.getByRole("button", { name: "Настройки" }).click();
    await page.getByRole("dialog").getByText(/^База: /).waitFor();
    assert.equal(await page.getByText(/^⏳ Загруженный файл ожидает применения/).count(), 0);
    assert.equal(await banner.count(), 0);
    await page.context().close();
  });

  it("downloads a backup, uploads it back and finds the old data after a restart", async () => {
    const dir = await mkdtemp(path.join(tmpdir(), "kvarta-restore-"));
    const browser = await launchBrowser();
    let program = await startProgram({ dir });
    const base = () => ({
      url: program.url,
      newPage: async () => {
        const context = await browser.newContext({ viewport: { width: 1024, height: 600 }, locale: "ru-RU", acceptDownloads: true });
        const page = await context.newPage();
        page.setDefaultTimeout(15_000);
        return page;
      },
    });
    try {
      const api = apiClient(program.url);
      const admin = await createUser(api, "Орлов", "admin", PIN);
      await api.post("/api/products", { name: "До копии", drawingNo: "" });

      let page = await pageAs(admin, "#/pick", base());
      await page.getByRole("button", { name: "Настройки" }).click();
      let dialog = page.getByRole("dialog");
      const downloading = page.waitForEvent("download");
      await dialog.getByRole("button", { name: "Выгрузить все данные (резервная копия)" }).click();
      const download = await downloading;
      const today = new Date();
      const ymd = [today.getFullYear(), today.getMonth() + 1, today.getDate()].map((n) => String(n).padStart(2, "0")).join("-");
      assert.equal(download.suggestedFilename(), `Kvarta-данные-${ymd}.spcdb`);
      const saved = path.join(dir, "copy.spcdb");
      await download.saveAs(saved);
      await dialog.getByText(`Файл «Kvarta-данные-${ymd}.spcdb» сохранён в папку загрузок. Храните копию вне этого компьютера.`).waitFor();

      await api.post("/api/products", { name: "После копии", drawingNo: "" });
      page.on("dialog", (d) => void d.accept());
      await dialog.getByLabel("Файл данных (.spcdb или .db)").setInputFiles(saved);
      await dialog.getByRole("button", { name: "Загрузить данные из файла" }).click();
      await dialog.getByText(/^Файл принят\. Перезапустите программу НА КОМПЬЮТЕРЕ С БАЗОЙ/).waitFor();
      await dialog.getByText("⏳ Загруженный файл ожидает применения — данные будут заменены при следующем запуске программы.").waitFor();
      await page.context().close();

      await program.stop();
      program = await startProgram({ dir });
      page = await pageAs(admin, "#/catalog", base());
      await page.getByRole("row", { name: /До копии/ }).waitFor();
      assert.equal(await page.getByRole("row", { name: /После копии/ }).count(), 0);
      await page.getByRole("button", { name: "Настройки" }).click();
      dialog = page.getByRole("dialog");
      await dialog.getByText(/^База: /).waitFor();
      assert.equal(await dialog.getByText(/^⏳/).count(), 0);
      await page.context().close();
    } finally {
      await program.stop();
      await browser.close();
      await rm(dir, { recursive: true, force: true });
    }
  });
});
