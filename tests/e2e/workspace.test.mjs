// The measurement workspace against the real program: typing, pasting, the
// server draft, protocols, events and the exports.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { describe, it } from "node:test";
import { createOperation, createUser } from "./lib/api.mjs";
import { signInByTerminal, useProgram } from "./lib/session.mjs";

const PIN = "5791";
const ADMIN = "Орлов";
const ids = {};

const env = useProgram(async (api) => {
  await createUser(api, ADMIN, "admin", PIN);
  const { operation } = await createOperation(api, "Вал", "В-1", "Токарная", "Цех 1");
  const add = async (key, c) => {
    ids[key] = (await api.post("/api/characteristics", { operationId: operation.id, unit: "мм", ...c })).id;
  };
  await add("xmr", { name: "Диаметр", nominal: 10, lsl: 9.9, usl: 10.1, subgroupSize: 1 });
  await add("xr", { name: "Длина", nominal: 50, lsl: 49.5, usl: 50.5, subgroupSize: 3 });
  await add("draft", { name: "Ширина", nominal: 5, lsl: 4.9, usl: 5.1, subgroupSize: 1 });
  await add("protocol", { name: "Высота", nominal: 8, lsl: 7.9, usl: 8.1, subgroupSize: 1 });
  await add("events", { name: "Толщина", nominal: 2, lsl: 1.9, usl: 2.1, subgroupSize: 1 });
  await add("export", { name: "Глубина паза", nominal: 3, lsl: 2.9, usl: 3.1, subgroupSize: 1 });
  await add("down", { name: "Радиус", nominal: 1, lsl: 0.9, usl: 1.1, subgroupSize: 1 });
  await add("shared", { name: "Фаска", nominal: 1, lsl: 0.8, usl: 1.2, subgroupSize: 1 });
  await add("keys", { name: "Конусность", nominal: 1, lsl: 0.9, usl: 1.1, subgroupSize: 3 });
  await add("point", { name: "Овальность", nominal: 10, lsl: 9.9, usl: 10.1, subgroupSize: 1 });
  await add("rows", { name: "Биение", nominal: 10, lsl: 9.9, usl: 10.1, subgroupSize: 1 });
  await add("log", { name: "Шероховатость", nominal: 10, lsl: 9.9, usl: 10.1, subgroupSize: 1 });
  await add("run", { name: "Соосность", nominal: 10, lsl: 9.9, usl: 10.1, subgroupSize: 1 });
  await add("batch", { name: "Твёрдость", nominal: 10, lsl: 9.9, usl: 10.1, subgroupSize: 1 });
  await add("file", { name: "Прямолинейность", nominal: 10, lsl: 9.9, usl: 10.1, subgroupSize: 1 });
  await add("arl", { name: "Перпендикулярность", nominal: 10, lsl: 9.9, usl: 10.1, subgroupSize: 1 });
  // One-sided: "не более 0,05", no lower limit (0 is a natural bound, not a tolerance), the model chosen by the program.
  await add("runout", { name: "Радиальное биение", nominal: null, lsl: null, usl: 0.05, subgroupSize: 1, distribution: "auto" });
  await add("decimals", { name: "Посадка", nominal: 10, lsl: 9.95, usl: 10.05, subgroupSize: 1 });
});

/** A lognormal runout sample (median 0,01; σ of ln x 0,6) in a fixed mixed order. */
const RUNOUT = [
  0.0029, 0.0039, 0.0046, 0.0052, 0.0058, 0.0063, 0.0068, 0.0073, 0.0078, 0.0083, 0.0089, 0.0094, 0.01, 0.0106, 0.0113,
  0.012, 0.0128, 0.0137, 0.0147, 0.0159, 0.0173, 0.0191, 0.0216, 0.0254, 0.0343,
].map((_, i, all) => all[(i * 7) % all.length]);

const VALUES = ["10,01", "9,98", "10,03", "9,99", "10,02", "10,00", "9,97", "10,04"];

/** Signs in as the administrator and opens the workspace of a characteristic through the picker. */
async function openWorkspace(page, name) {
  await page.goto(`${env.url}/`);
  await signInByTerminal(page, `${ADMIN} Администратор`, PIN);
  await page.getByText("Что измеряем?").waitFor();
  await page.getByRole("button", { name: /^Вал/ }).click();
  await page.getByRole("button", { name: /^Токарная/ }).click();
  await page.getByRole("button", { name: new RegExp(`^${name}`) }).click();
  await page.getByRole("button", { name: "НАЧАТЬ ИЗМЕРЕНИЯ" }).click();
  await page.getByRole("button", { name: "+ строка" }).waitFor();
}

const cell = (page, row, col = 1) => page.getByLabel(`${row}.${col}`, { exact: true });

/** Types values down the first column, Enter after each, from row `from` on. */
async function typeDown(page, values, from = 1) {
  await cell(page, from).click();
  for (const v of values) {
    await page.keyboard.type(v);
    await page.keyboard.press("Enter");
  }
}

/** Pastes tab- and line-separated text into the focused cell. */
async function pasteText(page, text) {
  await page.evaluate((t) => {
    const data = new DataTransfer();
    data.setData("text/plain", t);
    document.activeElement.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
}

/** Waits until the grid cell "row.col" holds the focus. */
async function focused(page, row, col) {
  await page.waitForFunction((label) => document.activeElement?.getAttribute("aria-label") === label, `${row}.${col}`);
}

/**
 * Where the point `index` (from 0) of `count` sits on the upper chart: its
 * column follows from the chart's value axis 0.5 … count + 0.5 inside the
 * plot area (64 px from the left, 24 px from the right); down that column the
 * point is where the pointer turns into a hand.
 */
async function upperPoint(page, index, count) {
  const canvas = page.locator('[data-chart="pair"] canvas').first();
  await canvas.scrollIntoViewIfNeeded();
  const box = await canvas.boundingBox();
  const x = box.x + 64 + ((index + 0.5) / count) * (box.width - 88);
  const hand = async (y) => {
    await page.mouse.move(x, y);
    return (await canvas.evaluate((c) => getComputedStyle(c).cursor)) === "pointer";
  };
  // The marker's middle: a cross is hollow at the top of its column.
  for (let y = box.y + 30; y < box.y + 40 + 0.44 * box.height; y += 2) {
    if (await hand(y)) {
      let end = y;
      while (await hand(end + 1)) end++;
      return { x, y: (y + end) / 2 };
    }
  }
  throw new Error(`no point ${index + 1} on the chart`);
}

async function waitSaved(page) {
  await page.getByText(/^Черновик сохранён \d\d:\d\d$/).waitFor();
}

describe("measurement workspace", () => {
  it("four values on an X-MR chart give the note, the fifth the chart and the status", async () => {
    const page = await env.newPage();
    await openWorkspace(page, "Диаметр");
    await typeDown(page, VALUES.slice(0, 4));
    await page.getByText("Нужно ≥ 5 значений (ТЗ §8). Введено: 4.").waitFor();
    await page.getByText("Расчётный блок — сверить с картой").waitFor();
    await typeDown(page, VALUES.slice(4, 5), 5);
    await page.getByText("Нужно ≥ 5 значений", { exact: false }).waitFor({ state: "detached" });
    await page.locator('[data-chart="pair"] canvas').first().waitFor();
    const status = page.getByTitle(/^Статус процесса: .+, Cpk .+ — нажмите, чтобы понять почему$/);
    await status.waitFor();
    await page.getByText("Тип · точек").waitFor();
    await page.getByText("XMR n=1 · 5").waitFor();
    await status.click();
    await page.getByText("Что делать").waitFor();

    // A text that is not a number is marked once the cell is left.
    await cell(page, 6).click();
    await page.keyboard.type("abc");
    await page.keyboard.press("Enter");
    assert.equal(await cell(page, 6).getAttribute("title"), "Не число");
    await page.context().close();
  });

  it("shows a tolerance 9,95 … 10,05 as stored, in the figures and on the chart", async () => {
    const page = await env.newPage();
    // The chart is drawn on a canvas: its labels are read as they are drawn.
    await page.addInitScript(() => {
      window.drawnTexts = [];
      const fillText = CanvasRenderingContext2D.prototype.fillText;
      CanvasRenderingContext2D.prototype.fillText = function (text, ...rest) {
        window.drawnTexts.push(String(text));
        return fillText.call(this, text, ...rest);
      };
    });
    await openWorkspace(page, "Посадка");
    await typeDown(page, VALUES.slice(0, 5));
    await page.getByText("9,95 … 10,05").waitFor();
    await page.getByLabel("Показывать границы поля допуска (USL/LSL)").check();
    await page.waitForFunction(() => window.drawnTexts.includes("USL 10,05"));
    const drawn = await page.evaluate(() => window.drawnTexts);
    assert.ok(drawn.includes("LSL 9,95"), "LSL label");
    assert.ok(drawn.some((t) => /^CL 10,\d{3}$/.test(t)), "centre line one decimal finer than the tolerance");
    await page.context().close();
  });

  it("the detection block shows the run lengths of the entered λ, L or k, h and names a wrong one", async () => {
    const page = await env.newPage();
    await openWorkspace(page, "Перпендикулярность");
    await typeDown(page, VALUES);
    await page.locator('[data-chart="pair"] canvas').first().waitFor();
    await page.getByRole("button", { name: "EWMA", exact: true }).click();
    // λ 0,2 and L 3 with the limits as drawn: 554,5 and 9,86 points.
    const ewma = "ARL₀ / ARL(1σ): ложная тревога в среднем раз в ~554 точек; сдвиг на 1σ замечается в среднем за ~9,9 точек";
    await page.getByText(ewma, { exact: false }).waitFor();
    const lambda = page.getByLabel("λ (вес новой точки)");
    await lambda.fill("1,5");
    await page.getByText("λ — число больше 0 и не больше 1", { exact: true }).waitFor();
    await lambda.fill("0,01");
    await page.getByText("compute: ARL EWMA — требуется 0,05 ≤ λ ≤ 1 и 0 < L ≤ 5", { exact: true }).waitFor();
    await lambda.fill("1");
    await page.getByText("ложная тревога в среднем раз в ~370 точек", { exact: false }).waitFor();
    await page.getByRole("button", { name: "CUSUM", exact: true }).click();
    await page.getByText("ложная тревога в среднем раз в ~465 точек; сдвиг на 1σ замечается в среднем за ~10 точек", { exact: false }).waitFor();
    await page.context().close();
  });

  it("pastes a 3×5 block into a 3-column grid: three rows, the last two values of each line dropped", async () => {
    const page = await env.newPage();
    await openWorkspace(page, "Длина");
    await cell(page, 1).click();
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData("text/plain", "50,1\t50,2\t49,9\t1\t2\r\n50,0\t49,8\t50,3\t3\t4\r\n49,7\t50,1\t50,0\t5\t6\r\n");
      document.activeElement.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await page.getByText("Вставлено строк: 3").waitFor();
    const grid = [];
    for (let r = 1; r <= 4; r++) {
      for (let c = 1; c <= 3; c++) {
        grid.push(await cell(page, r, c).inputValue());
      }
    }
    assert.deepEqual(grid, ["50,1", "50,2", "49,9", "50,0", "49,8", "50,3", "49,7", "50,1", "50,0", "", "", ""]);
    await page.getByText("Строк: 10").waitFor();
    await page.getByText("с данными: 3").waitFor();
    await page.getByText("X̿ (CL)").waitFor();
    // The pair plots subgroup means, and says so.
    await page.getByRole("img", { name: "Карта средних (X̄), мм" }).waitFor();

    // A long value widens its column instead of being cut, on a tablet and on a wide screen.
    await cell(page, 4, 2).click();
    await page.keyboard.type("50,03291157");
    for (const width of [1024, 1920]) {
      await page.setViewportSize({ width, height: width === 1024 ? 600 : 1080 });
      await page.waitForFunction(() =>
        [...document.querySelectorAll('[role="grid"] input')].every((i) => i.scrollWidth <= i.clientWidth),
      );
    }
    await page.context().close();
  });

  it("Enter, Tab and the arrows move between cells; an arrow inside a text moves the caret", async () => {
    const page = await env.newPage();
    await openWorkspace(page, "Конусность");
    await cell(page, 1, 1).click();
    await page.keyboard.type("1,01");
    await page.keyboard.press("Tab");
    await focused(page, 1, 2);
    await page.keyboard.type("1,02");
    await page.keyboard.press("Tab");
    await focused(page, 1, 3);
    await page.keyboard.press("Tab"); // past the last column: the next row
    await focused(page, 2, 1);
    await page.keyboard.press("Shift+Tab");
    await focused(page, 1, 3);
    await page.keyboard.press("Enter");
    await focused(page, 2, 3);
    await page.keyboard.press("ArrowDown");
    await focused(page, 3, 3);
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("ArrowUp");
    await focused(page, 1, 3);
    await page.keyboard.press("ArrowUp"); // the first row stays
    await focused(page, 1, 3);
    // An empty cell: the caret is at both ends, so the arrow leaves it.
    await page.keyboard.press("ArrowLeft");
    await focused(page, 1, 2);
    // "1,02" arrives selected: the first arrow puts the caret at its start, the second leaves.
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("aria-label")), "1.2");
    await page.keyboard.press("ArrowRight");
    await focused(page, 1, 3);
    await page.keyboard.press("ArrowLeft");
    await focused(page, 1, 2);
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    await focused(page, 1, 1);
    await page.keyboard.press("Enter");
    await page.keyboard.type("0,99");
    await focused(page, 2, 1);
    assert.deepEqual(
      [await cell(page, 1, 1).inputValue(), await cell(page, 1, 2).inputValue(), await cell(page, 1, 3).inputValue(), await cell(page, 2, 1).inputValue()],
      ["1,01", "1,02", "", "0,99"],
    );
    await page.context().close();
  });

  it("a click on a chart point explains it: an out-of-limit point, any other point the status", async () => {
    const page = await env.newPage();
    await openWorkspace(page, "Овальность");
    const values = ["10,01", "9,99", "10,00", "10,02", "9,98", "10,40", "10,01", "9,99", "10,00", "10,02", "9,98", "10,01"];
    await cell(page, 1).click();
    await pasteText(page, values.join("\n"));
    await page.getByText("XMR n=1 · 12").waitFor();
    const drawer = page.getByRole("complementary", { name: "Пояснение" });

    const out = await upperPoint(page, 5, values.length);
    await page.mouse.click(out.x, out.y);
    await drawer.getByRole("heading", { name: "Точка вне границ" }).waitFor();
    await drawer.getByText("Вне контрольных границ: точка № 6").waitFor();
    await drawer.getByRole("button", { name: "Закрыть" }).click();
    await drawer.waitFor({ state: "detached" });

    const plain = await upperPoint(page, 2, values.length);
    await page.mouse.click(plain.x, plain.y);
    await drawer.getByRole("heading", { name: /Критический/ }).waitFor();
    await drawer.getByText("Что делать").waitFor();
    // Point 6 is beyond the limits of X, and so are both moving ranges around it.
    await drawer.getByText("⚠ На карте есть точки вне контрольных границ — вероятная особая причина.").waitFor();
    await page.context().close();
  });

  it("a click on a point of a run names its rule, the run's points and what to check", async () => {
    const page = await env.newPage();
    await openWorkspace(page, "Соосность");
    const low = ["9,99", "9,98", "9,99", "9,98", "9,99", "9,98", "9,99", "9,98"];
    const high = ["10,01", "10,02", "10,01", "10,02", "10,01", "10,02", "10,01", "10,02", "10,01"];
    const values = [...low, ...high];
    await cell(page, 1).click();
    await pasteText(page, values.join("\n"));
    await page.getByText(`XMR n=1 · ${values.length}`).waitFor();
    const p = await upperPoint(page, values.length - 1, values.length);
    await page.mouse.click(p.x, p.y);
    const drawer = page.getByRole("complementary", { name: "Пояснение" });
    await drawer.getByRole("heading", { name: /^Правило / }).waitFor();
    await drawer.getByText("подряд по одну сторону от CL", { exact: false }).waitFor();
    // The run reaches the last point; where it starts depends on the rule set in force.
    await drawer.getByText(/^Точки серии: № \d+–17$/).waitFor();
    await drawer.getByText(/^Серия по одну сторону от средней/).waitFor();
    await page.context().close();
  });

  it("a page closed in the middle of typing loses nothing: another browser finds every value", async () => {
    const page = await env.newPage();
    await openWorkspace(page, "Ширина");
    await typeDown(page, VALUES.slice(0, 3));
    await waitSaved(page);
    await cell(page, 4).click();
    await page.keyboard.type("10,5");
    await page.keyboard.press("Enter");
    await page.keyboard.type("11");
    await page.close({ runBeforeUnload: true });
    await page.context().close();

    const other = await env.newPage();
    await openWorkspace(other, "Ширина");
    await other.getByText(/^Черновик восстановлен \(.+\)$/).waitFor();
    const got = [];
    for (let r = 1; r <= 5; r++) {
      got.push(await cell(other, r).inputValue());
    }
    assert.deepEqual(got, [...VALUES.slice(0, 3), "10,5", "11"]);
    await other.context().close();
  });

  it("saving twice without a change makes one protocol; typing after a save starts a new draft", async () => {
    const page = await env.newPage();
    await openWorkspace(page, "Высота");
    await typeDown(page, ["8,01", "7,98", "8,03", "7,99", "8,02", "8,00"]);
    await waitSaved(page);
    const before = await env.api.get(`/api/sessions/draft?characteristicId=${ids.protocol}`);
    const xlsx = page.getByRole("button", { name: "Экспорт XLSX" });
    await xlsx.waitFor();
    await page.getByText("Тип · точек").waitFor();
    const first = page.waitForEvent("download");
    await xlsx.click();
    await first;
    const saved = page.getByText(/^Протокол .+ — в журнале$/);
    await saved.waitFor();
    const second = page.waitForEvent("download");
    await xlsx.click();
    await second;
    const protocols = (await env.api.get("/api/protocols")).filter((p) => p.paramName === "Высота");
    assert.equal(protocols.length, 1);
    await assert.rejects(env.api.get(`/api/sessions/draft?characteristicId=${ids.protocol}`), /404/);

    await cell(page, 7).click();
    await page.keyboard.type("8,04");
    await waitSaved(page);
    const after = await env.api.get(`/api/sessions/draft?characteristicId=${ids.protocol}`);
    assert.notEqual(after.id, before.id);
    assert.equal(after.cells[6], "8,04");
    await page.context().close();
  });

  it("a one-sided characteristic with the model chosen by the program: the model, Ppk and — for Cp; the journal shows the same", async () => {
    const page = await env.newPage();
    await openWorkspace(page, "Радиальное биение");
    await cell(page, 1).click();
    await pasteText(page, RUNOUT.map((v) => String(v).replace(".", ",")).join("\n"));
    const result = page.getByRole("region", { name: "Результат" });
    const model = result.getByRole("region", { name: "Модель распределения" });
    await model.waitFor();
    const figure = (root, label) => root.locator("dt", { hasText: new RegExp(`^${label}$`) }).locator("xpath=following-sibling::dd[1]");
    const modelName = await figure(model, "Модель распределения").textContent();
    assert.notEqual(modelName, "нормальное распределение", "the skewed sample is not judged normal");
    assert.equal(await figure(model, "Метод").textContent(), "процентильный метод");
    assert.equal(await figure(result, "Cp").textContent(), "—");
    assert.equal(await figure(result, "Cpk").textContent(), "—");
    const ppk = await figure(result, "Ppk").textContent();
    assert.match(ppk, /^\d+,\d\d$/);
    await result.getByText(new RegExp(`· Ppk ${ppk}$`)).first().waitFor();
    assert.equal(await figure(result, "Поле допуска").textContent(), "— … 0,05");

    await page.getByRole("button", { name: "Сохранить протокол" }).click();
    const note = await page.getByText(/^Протокол .+ — в журнале$/).textContent();
    const no = note.replace(/^Протокол /, "").replace(/ — в журнале$/, "");
    const [row] = (await env.api.get("/api/protocols")).filter((p) => p.paramName === "Радиальное биение");
    const stored = await env.api.get(`/api/protocols/${row.id}`);
    assert.equal(stored.snapshot.distribution, "auto");
    assert.ok(stored.snapshot.modelCurve.length > 100, "the drawn density is kept");
    assert.deepEqual(stored.snapshot.tolerances, { nominal: null, usl: 0.05, lsl: null });

    await page.getByRole("navigation", { name: "Разделы" }).getByRole("button", { name: "Журнал", exact: true }).click();
    await page.getByRole("row", { name: new RegExp(no) }).click();
    const panel = page.getByRole("region", { name: `Протокол ${no}` });
    assert.equal(await figure(panel, "Модель распределения").textContent(), modelName);
    assert.equal(await figure(panel, "Ppk").textContent(), ppk);
    assert.equal(await figure(panel, "Cp").textContent(), "—");
    await panel.getByText(new RegExp(`· Ppk ${ppk}$`)).first().waitFor();
    await panel.locator('[data-chart="histogram"] canvas').first().waitFor();
    await page.context().close();
  });

  it("an event after point 5000 is stored after point 999", async () => {
    const page = await env.newPage();
    await openWorkspace(page, "Толщина");
    await typeDown(page, ["2,01", "1,98", "2,03", "1,99", "2,02"]);
    await page.getByText("Тип · точек").waitFor();
    await page.getByRole("button", { name: "+ Событие · переналадка, оснастка, материал" }).click();
    await page.getByLabel("после точки №").fill("5000");
    await page.getByLabel("Комментарий").fill("  резец  ");
    await page.getByRole("button", { name: "Добавить" }).click();
    await page.getByText("№999").waitFor();
    const draft = await env.api.get(`/api/sessions/draft?characteristicId=${ids.events}`);
    const events = await env.api.get(`/api/events?sessionId=${draft.id}`);
    assert.deepEqual(
      events.map((e) => [e.pointIndex, e.eventType, e.comment, e.createdBy]),
      [[999, "Переналадка", "резец", ADMIN]],
    );
    await page.context().close();
  });

  it("exports a workbook a real reader opens and a print page with the chart pictures", async () => {
    const page = await env.newPage();
    await openWorkspace(page, "Глубина паза");
    await typeDown(page, ["3,01", "2,98", "3,03", "2,99", "3,02", "3,00", "2,97", "3,04"]);
    await page.getByText("Тип · точек").waitFor();
    await page.getByRole("textbox", { name: "Партия №" }).fill("П 7");

    const dir = await mkdtemp(path.join(tmpdir(), "kvarta-ws-"));
    try {
      const download = page.waitForEvent("download");
      await page.getByRole("button", { name: "Экспорт XLSX" }).click();
      const file = await download;
      assert.match(file.suggestedFilename(), /^SPC_.+\.xlsx$/);
      assert.doesNotMatch(file.suggestedFilename(), /\s/);
      const saved = path.join(dir, "protocol.xlsx");
      await file.saveAs(saved);
      const sheets = execFileSync("/usr/bin/python3", ["-c", "import openpyxl,sys; wb=openpyxl.load_workbook(sys.argv[1]); print(len(wb.sheetnames)); print(sum(len(ws._images) for ws in wb.worksheets))", saved], { encoding: "utf8" }).trim().split("\n");
      assert.ok(Number(sheets[0]) >= 1);
      assert.ok(Number(sheets[1]) >= 1, "the workbook holds the chart pictures");
      assert.ok((await readFile(saved)).length > 2000);
    } finally {
      await rm(dir, { recursive: true, force: true });
    }

    const popup = page.context().waitForEvent("page");
    await page.getByRole("button", { name: "Экспорт PDF" }).click();
    const print = await popup;
    await print.waitForLoadState();
    assert.match(await print.title(), /^Протокол .+/);
    const images = await print.evaluate(() => [...document.images].map((i) => i.src));
    assert.ok(images.length >= 2, "the chart pair and the histogram");
    for (const src of images) {
      assert.match(src, /^data:image\/png;base64,/);
      const bytes = Buffer.from(src.slice(src.indexOf(",") + 1), "base64");
      assert.equal(bytes.subarray(1, 4).toString(), "PNG");
      assert.ok(bytes.length > 2000);
    }
    await page.context().close();
  });

  it("typing past the last row, rows inserted and deleted, a text named by row, Ctrl+Z and an undone Очистить", async () => {
    const page = await env.newPage();
    await openWorkspace(page, "Биение");
    const eleven = [...VALUES, "10,01", "10,0x", "9,99"];
    await typeDown(page, eleven);
    // Enter on the last row made a new one each time: nothing piled into row 10.
    await focused(page, 12, 1);
    await page.getByText("Строк: 12").waitFor();
    assert.deepEqual(
      [await cell(page, 10).inputValue(), await cell(page, 11).inputValue()],
      ["10,0x", "9,99"],
    );
    await page.getByText("Строка 10: «10,0x» — не число, не учтено").waitFor();
    await page.getByText("с данными: 11").waitFor();
    await page.getByText("XMR n=1 · 10").waitFor();

    // A row inserted before row 3 takes the cursor; deleting it puts the values back in place.
    await cell(page, 3).click();
    await page.getByRole("button", { name: "Вставить строку" }).click();
    await focused(page, 3, 1);
    assert.deepEqual([await cell(page, 3).inputValue(), await cell(page, 4).inputValue()], ["", VALUES[2]]);
    await page.getByRole("button", { name: "Удалить строку" }).click();
    assert.equal(await cell(page, 3).inputValue(), VALUES[2]);

    // Ctrl+Z takes back the last typing; "+ строка" puts the cursor in the new row.
    await cell(page, 2).click();
    await page.keyboard.type("12");
    await page.keyboard.press("Control+z");
    assert.equal(await cell(page, 2).inputValue(), VALUES[1]);
    await page.getByRole("button", { name: "+ строка" }).click();
    await focused(page, 13, 1);

    await page.getByRole("button", { name: "Очистить" }).click();
    assert.equal(await cell(page, 1).inputValue(), "");
    await page.getByText("Таблица очищена (значений: 11)").waitFor();
    await page.getByRole("button", { name: "Отменить", exact: true }).click();
    assert.equal(await cell(page, 1).inputValue(), VALUES[0]);
    await page.getByText("XMR n=1 · 10").waitFor();
    await page.context().close();
  });

  it("saving is a step: one protocol for save, print and workbook; an undone event stays; the next batch starts clean", async () => {
    const page = await env.newPage();
    await openWorkspace(page, "Твёрдость");
    await typeDown(page, VALUES.slice(0, 6));
    await page.getByText("Тип · точек").waitFor();
    await page.getByRole("button", { name: "+ Событие · переналадка, оснастка, материал" }).click();
    await page.getByLabel("после точки №").fill("3");
    await page.getByRole("button", { name: "Добавить" }).click();
    await page.getByText("№3").waitFor();
    // "×" hides the event with an offer to take it back; nothing is deleted meanwhile.
    await page.getByRole("button", { name: "Удалить событие Переналадка" }).click();
    await page.getByText("№3").waitFor({ state: "detached" });
    await page.getByRole("button", { name: "Отменить", exact: true }).click();
    await page.getByText("№3").waitFor();

    await page.getByRole("button", { name: "Сохранить протокол" }).click();
    const saved = page.getByText(/^Протокол .+ — в журнале$/);
    await saved.waitFor();
    assert.equal(await page.getByRole("button", { name: "Сохранить протокол" }).isDisabled(), true);
    await page.getByText("№3").waitFor(); // the events stay in sight
    const download = page.waitForEvent("download");
    await page.getByRole("button", { name: "XLSX", exact: true }).click();
    await download;
    const popup = page.context().waitForEvent("page");
    await page.getByRole("button", { name: "Экспорт PDF" }).click();
    await (await popup).close();
    const protocols = (await env.api.get("/api/protocols")).filter((p) => p.paramName === "Твёрдость");
    assert.equal(protocols.length, 1);

    await page.getByRole("button", { name: "Новая партия" }).click();
    assert.equal(await cell(page, 1).inputValue(), "");
    await page.getByText("№3").waitFor({ state: "detached" });
    await saved.waitFor({ state: "detached" });
    await page.getByText("Строк: 10").waitFor();
    await page.context().close();
  });

  it("pastes a gauge log: the header, times and running numbers left out and named; two value columns ask", async () => {
    const page = await env.newPage();
    await openWorkspace(page, "Шероховатость");
    await cell(page, 1).click();
    const log = ["№\tВремя\tЗначение", ...VALUES.slice(0, 7).map((v, i) => `${i + 1}\t10:1${i}:05\t${v}`)];
    await pasteText(page, log.join("\r\n"));
    await page.getByText("Вставлено строк: 7 · взято: «Значение» · пропущено: заголовок, «№», «Время»").waitFor();
    assert.deepEqual([await cell(page, 1).inputValue(), await cell(page, 7).inputValue()], [VALUES[0], VALUES[6]]);
    await page.getByText("XMR n=1 · 7").waitFor();

    await cell(page, 8).click();
    await pasteText(page, "Время\tДо\tПосле\n10:00\t10,05\t10,02\n10:05\t9,95\t9,99");
    const ask = page.getByRole("group", { name: "Какой столбец — значения?" });
    await ask.getByRole("button", { name: "После" }).click();
    await ask.waitFor({ state: "detached" });
    assert.deepEqual([await cell(page, 8).inputValue(), await cell(page, 9).inputValue()], ["10,02", "9,99"]);
    await page.getByText("пропущено: заголовок, «Время», «До»", { exact: false }).waitFor();
    await page.context().close();
  });

  it("loads a semicolon CSV with decimal commas and a header from a file; a cancel changes nothing; the draft outlives a reload", async () => {
    const page = await env.newPage();
    await openWorkspace(page, "Прямолинейность");
    const rows = VALUES.slice(0, 6).map((v, i) => `16.12.2026;${i + 1};${v}`);
    const csv = `\ufeffДата;№;Размер, мм\r\n${rows.join("\r\n")}\r\n16.12.2026;7;брак\r\n`;
    const dialog = page.getByRole("dialog", { name: "Загрузить из файла" });
    const choose = async () => {
      const chooser = page.waitForEvent("filechooser");
      await page.getByRole("button", { name: "Загрузить из файла…" }).click();
      await (await chooser).setFiles({ name: "замеры.csv", mimeType: "text/csv", buffer: Buffer.from(csv) });
      await dialog.getByText("Файл «замеры.csv» · записей: 8").waitFor();
    };

    await choose();
    await dialog.getByRole("button", { name: "Отмена" }).click();
    await dialog.waitFor({ state: "detached" });
    assert.equal(await cell(page, 1).inputValue(), "");

    await choose();
    assert.equal(await dialog.getByLabel("Разделитель", { exact: true }).inputValue(), ";");
    assert.equal(await dialog.getByLabel("Десятичный знак").inputValue(), ",");
    assert.ok(await dialog.getByLabel("Первая строка — заголовки столбцов").isChecked());
    await dialog.getByLabel("значение", { exact: true }).selectOption({ label: "Размер, мм" });
    await dialog.getByText("Будет загружено строк: 6, значений: 6.").waitFor();
    await dialog.getByText("строка 8, Размер, мм: «брак»").waitFor();
    await dialog.getByRole("button", { name: "Загрузить", exact: true }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByText("Из файла «замеры.csv» загружено строк: 6").waitFor();
    await page.getByText("XMR n=1 · 6").waitFor();
    await waitSaved(page);

    // A reload leads back to the picker, the characteristic among the recent ones.
    await page.reload();
    await page.getByRole("button", { name: /^Прямолинейность/ }).first().click();
    await page.getByRole("button", { name: "НАЧАТЬ ИЗМЕРЕНИЯ" }).click();
    await page.getByText(/^Черновик восстановлен \(.+\)$/).waitFor();
    const got = [];
    for (let r = 1; r <= 6; r++) {
      got.push(await cell(page, r).inputValue());
    }
    assert.deepEqual(got, VALUES.slice(0, 6));
    await page.getByText("Строк: 6", { exact: true }).waitFor();
    await page.getByText("XMR n=1 · 6").waitFor();
    await page.context().close();
  });

  it("a program that does not answer: the notes say so, the cells stay, and the draft is written once it answers", async () => {
    const page = await env.newPage();
    await openWorkspace(page, "Радиус");
    await page.route(/\/api\/(compute|sessions)/, (route) => route.abort());
    await typeDown(page, ["1,01", "0,98", "1,03", "0,99", "1,02"]);
    await page.getByText("Ошибка расчёта на сервере: нет связи с программой", { exact: false }).waitFor();
    await page.getByText("Черновик НЕ сохранён: нет связи с программой", { exact: false }).waitFor();
    assert.equal(await cell(page, 5).inputValue(), "1,02");
    await page.unroute(/\/api\/(compute|sessions)/);
    await waitSaved(page); // tried again by itself
    const draft = await env.api.get(`/api/sessions/draft?characteristicId=${ids.down}`);
    assert.deepEqual(draft.cells.slice(0, 5), ["1,01", "0,98", "1,03", "0,99", "1,02"]);
    // The computation reruns by itself too, and its stale note goes.
    const strip = page.getByLabel("Итог расчёта");
    await strip.getByText("точек: 5").waitFor();
    await page.getByText("Ошибка расчёта на сервере", { exact: false }).waitFor({ state: "detached" });

    // Unreachable again: the last chart stays, marked as not recalculated.
    await page.route(/\/api\/compute/, (route) => route.abort());
    await cell(page, 6).click();
    await page.keyboard.type("1,5");
    await strip.getByText("не пересчитано", { exact: false }).waitFor();
    await page.locator('[data-chart="pair"] canvas').first().waitFor();
    // The line stays in sight with the protocol's buttons scrolled into view.
    await page.getByRole("button", { name: "Сохранить протокол" }).scrollIntoViewIfNeeded();
    const box = await strip.boundingBox();
    assert.ok(box !== null && box.y >= 0 && box.y + box.height <= 600, "the status line is on screen");
    await page.unroute(/\/api\/compute/);
    await strip.getByText("№6: вне контрольных границ").waitFor({ timeout: 15000 });
    await strip.getByText("не пересчитано", { exact: false }).waitFor({ state: "detached" });
    await page.context().close();
  });

  it("two terminals typing into one characteristic end on one draft that holds the last write", async () => {
    const a = await env.newPage();
    const b = await env.newPage();
    await openWorkspace(a, "Фаска");
    await openWorkspace(b, "Фаска");
    await typeDown(a, ["1,01", "1,02"]);
    await waitSaved(a);
    await typeDown(b, ["0,97"]);
    await waitSaved(b);
    const draft = await env.api.get(`/api/sessions/draft?characteristicId=${ids.shared}`);
    assert.equal(draft.cells[0], "0,97"); // b's grid replaced a's on the server
    assert.equal(await cell(a, 1).inputValue(), "1,01"); // a still shows its own values
    assert.equal(await cell(b, 1).inputValue(), "0,97");
    await a.context().close();
    await b.context().close();
  });
});
