// What leaves the interface when a protocol is saved, printed and exported:
// an X-MR, a p-chart and a gauge R&R protocol, each from its own screen and
// again from the journal. The requests to the journal and the workbook
// routes (route and JSON body), the printed pages' text and the downloaded
// workbooks (sheet by sheet: values, number formats, merges; the number of pictures) are
// compared with the recording in golden/protocol-output.json.
//
// KVARTA_RECORD=1 writes the recording afresh instead of comparing.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { seedDemo } from "./lib/demo.mjs";
import { GRR_ROWS, openWorkspace, P_ROWS, pasteInto, section, signInAdmin, tsv, XMR_VALUES } from "./lib/demo-screens.mjs";
import { useProgram } from "./lib/session.mjs";

const GOLDEN = path.join(import.meta.dirname, "golden", "protocol-output.json");
const DUMP = path.join(import.meta.dirname, "lib", "workbook-dump.py");
const RECORD = process.env.KVARTA_RECORD === "1";


/**
 * The members the workbook routes read (meta: its own list). The server
 * ignores any other member, and a member left out reads as empty ([], "",
 * 0, null): request bodies are compared as the server reads them.
 */
const READ = {
  "POST /api/report/xlsx": [
    "meta", "paramName", "unit", "chartType", "values", "subgroups", "counts", "sampleSizes", "sampleSize",
    "tolerances", "chartPng", "histPng", "events", "instrument", "instrumentVerifiedUntil",
  ],
  "POST /api/report/grr": [
    "meta", "paramName", "unit", "instrument", "instrumentVerifiedUntil", "operatorNames", "method", "data", "a", "b",
    "usl", "lsl",
  ],
};
const META_READ = [
  "protocolNo", "date", "operator", "workshop", "partName", "drawingNo", "batchNo", "voidedAt", "voidedBy", "voidReason",
];

const isEmpty = (v) => v === null || v === "" || v === 0 || (Array.isArray(v) && v.length === 0);

function asRead(route, body) {
  const members = READ[route];
  if (members === undefined || body === null) {
    return body;
  }
  const read = Object.fromEntries(Object.entries(body).filter(([k, v]) => members.includes(k) && !isEmpty(v)));
  if (read.meta !== undefined) {
    read.meta = Object.fromEntries(Object.entries(read.meta).filter(([k]) => META_READ.includes(k)));
  }
  return read;
}

const env = useProgram(async (api) => {
  await seedDemo(api);
});

let dir = "";
before(async () => {
  dir = await mkdtemp(path.join(tmpdir(), "kvarta-output-"));
});
after(async () => {
  await rm(dir, { recursive: true, force: true });
});

/** Today's dates and times, the chart pictures, the year in protocol numbers and the audit chain's digits: the parts that differ between runs. */
function stable(v) {
  if (typeof v === "string") {
    return v
      .replace(/data:image\/png;base64,[A-Za-z0-9+/=]+/g, "<png>")
      .replace(/\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z/g, "<time>")
      .replace(/\d\d\.\d\d\.\d{4},? \d\d:\d\d(:\d\d)?/g, "<time>")
      .replace(/\d\d\.\d\d\.\d{4}/g, "<date>")
      .replace(/\d{4}-\d\d-\d\d/g, "<date>")
      .replace(new RegExp(String(new Date().getFullYear()), "g"), "<year>")
      .replace(/отпечаток [0-9a-f]{16}/g, "отпечаток <hash16>");
  }
  if (Array.isArray(v)) {
    return v.map(stable);
  }
  if (typeof v === "object" && v !== null) {
    return Object.fromEntries(Object.entries(v).map(([k, x]) => [k, k === "hash16" ? "<hash16>" : stable(x)]));
  }
  return v;
}

/** Records the page's writes to the journal and the workbook routes. */
function recordRequests(page) {
  const log = [];
  page.context().on("request", (req) => {
    const url = new URL(req.url());
    if (req.method() !== "GET" && /^\/api\/(protocols?\b|report\/)/.test(url.pathname)) {
      const body = req.postData();
      log.push({ route: `${req.method()} ${url.pathname}`, body: body ? JSON.parse(body) : null });
    }
  });
  return log;
}

/** Clicks a print button; answers the printed page's text. */
async function printed(page, button) {
  const popup = page.waitForEvent("popup");
  await page.getByRole("button", { name: button }).click();
  const print = await popup;
  await print.getByText("Подписи").waitFor();
  const text = await print.locator("body").innerText();
  await print.close();
  return text;
}

/** Clicks a workbook button; answers the file's name and its sheets. */
async function exported(page, button, name) {
  const download = page.waitForEvent("download");
  await page.getByRole("button", { name: button }).click();
  const file = await download;
  const saved = path.join(dir, `${name}.xlsx`);
  await file.saveAs(saved);
  const content = JSON.parse(execFileSync("/usr/bin/python3", [DUMP, saved], { encoding: "utf8" }));
  return { fileName: file.suggestedFilename(), ...content };
}

/** The screen's print and workbook, then the journal's, of the protocol the screen saved. */
async function outputs(page, kind, buttons) {
  const log = recordRequests(page);
  const screen = { print: await printed(page, buttons.print) };
  await page.getByText(/^Протокол .+ — в журнале$/).waitFor();
  screen.workbook = await exported(page, buttons.xlsx, `${kind}-screen`);
  screen.requests = log.splice(0);

  await section(page, "Журнал").click();
  await page.getByText(/^\d+ запис(ь|и|ей)/).waitFor();
  await page.getByRole("row").nth(1).click();
  const panel = page.getByRole("region", { name: /^Протокол / });
  await panel.getByRole("heading", { name: /^Протокол / }).waitFor();
  if (kind !== "grr") {
    await panel.locator("[data-chart] canvas").first().waitFor();
  }
  const journal = { print: await printed(page, "Печать PDF") };
  journal.workbook = await exported(page, "XLSX", `${kind}-journal`);
  journal.requests = log.splice(0);
  return stable({ screen, journal });
}

/** The recording with each request body as the server reads it. */
function comparable(rec) {
  const side = (x) => ({ ...x, requests: x.requests.map((r) => ({ route: r.route, body: asRead(r.route, r.body) })) });
  return { screen: side(rec.screen), journal: side(rec.journal) };
}

const recording = {};

describe("a protocol's print, workbook and requests, from its screen and from the journal", () => {
  it("an X-MR protocol with a process event", async () => {
    const page = await signInAdmin(env);
    await openWorkspace(page, "Вал приводной", "Токарная чистовая", "Диаметр Ø20h7");
    await page.getByLabel("1.1", { exact: true }).click();
    for (const v of XMR_VALUES) {
      await page.keyboard.type(v);
      await page.keyboard.press("Enter");
    }
    await page.getByText(`XMR n=1 · ${XMR_VALUES.length}`).waitFor();
    await page.getByRole("button", { name: /^\+ Событие/ }).click();
    await page.getByPlaceholder("комментарий (необязательно)").fill("новая пластина");
    await page.getByRole("button", { name: "Добавить" }).click();
    await page.getByRole("button", { name: /^Удалить событие / }).waitFor();
    await page.getByRole("textbox", { name: "Партия №" }).fill("Ж-101");
    await page.locator('[data-chart="pair"] canvas').first().waitFor();
    recording.xmr = await outputs(page, "xmr", { print: "Экспорт PDF", xlsx: "Экспорт XLSX" });
    await page.context().close();
  });

  it("a p-chart protocol", async () => {
    const page = await signInAdmin(env);
    await openWorkspace(page, "Корпус редуктора", "Фрезерная", "Дефекты покрытия");
    await pasteInto(page, page.getByLabel("1.1", { exact: true }), tsv(P_ROWS));
    await page.getByText("Атрибутивный контроль · P-карта", { exact: false }).waitFor();
    await page.locator('[data-chart="attribute"] canvas').first().waitFor();
    // The protocol names its draft: wait until the draft is written.
    await page.getByText(/^Черновик сохранён/).waitFor();
    recording.p = await outputs(page, "p", { print: "Экспорт PDF", xlsx: "Экспорт XLSX" });
    await page.context().close();
  });

  it("a gauge R&R protocol", async () => {
    const page = await signInAdmin(env);
    await section(page, "MSA").click();
    await page.getByRole("tab", { name: "Gage R&R" }).waitFor();
    await page.getByRole("button", { name: "Очистить" }).click();
    for (const [label, value] of [["Деталей p (2–10)", "5"], ["Операторов o (2–3)", "2"], ["Повторов r (2–3)", "2"]]) {
      const field = page.getByLabel(label);
      await field.fill(value);
      await field.blur();
    }
    await page.getByPlaceholder("напр., Длина (габарит)").fill("Толщина стенки");
    await page.getByLabel("Ед. изм.", { exact: true }).fill("мм");
    await pasteInto(page, page.getByLabel("Деталь 1, A1", { exact: true }), tsv(GRR_ROWS));
    await page.getByText(/^%GRR \d+,\d\d %$/).first().waitFor();
    recording.grr = await outputs(page, "grr", { print: "Протокол PDF", xlsx: "Протокол XLSX" });
    await page.context().close();
  });

  it("every output is the recorded one", async () => {
    assert.deepEqual(Object.keys(recording).sort(), ["grr", "p", "xmr"], "the flows above ran");
    if (RECORD) {
      await writeFile(GOLDEN, `${JSON.stringify(recording, null, 1)}\n`);
      return;
    }
    const golden = JSON.parse(await readFile(GOLDEN, "utf8"));
    for (const kind of ["xmr", "p", "grr"]) {
      assert.deepEqual(comparable(recording[kind]), comparable(golden[kind]), kind);
    }
  });
});
