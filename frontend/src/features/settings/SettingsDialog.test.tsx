// @vitest-environment jsdom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Config } from "../../api/config";
import { jsonResponse, type FakeRequest, type Responder } from "../../testing/fake-fetch";
import { click, getButton, getText, mount, queryText, settle, type } from "../../testing/dom";
import { SettingsDialog } from "./SettingsDialog";

const stored: Config = {
  workshops: ["Цех 1"],
  operators: [],
  units: ["мм"],
  thresholds: { excellent: 1.67, acceptable: 1.33, warning: 1 },
  grr: { acceptPct: 10, conditionalPct: 30, minNdc: 5 },
  eventTypes: ["Переналадка"],
  protocolTemplate: "SPC-{NNN}",
  protocolCounter: 17,
  protocolTemplateMsa: "MSA-{NNN}",
  protocolCounterMsa: 4,
  ruleSet: "GOST",
  signAuthorRole: "Инженер по качеству",
  signCheckerRole: "Директор по качеству",
  signCheckerName: "",
};

function field(root: ParentNode, label: string): HTMLInputElement {
  const span = [...root.querySelectorAll(".field__label")].find((e) => e.textContent === label);
  const input = span?.parentElement?.querySelector("input, textarea");
  if (input == null) {
    throw new Error(`no field ${label}`);
  }
  return input as HTMLInputElement;
}

async function typeArea(area: HTMLInputElement, value: string) {
  const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")?.set;
  await act(async () => {
    set?.call(area, value);
    area.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

// The run lengths of the rule sets as the program answers them.
const RUN_LENGTHS: Record<string, { arl0: number; arl1: number }> = {
  GOST: { arl0: 93.41, arl1: 12.17 },
  NELSON: { arl0: 73.52, arl1: 9.71 },
  WE: { arl0: 91.7528, arl1: 9.2777 },
};

const answerRunLengths: Responder = (req) => {
  const { ruleSet } = JSON.parse(String(req.body)) as { ruleSet: string };
  return jsonResponse(200, RUN_LENGTHS[ruleSet]);
};

function open(isAdmin: boolean, routes: Record<string, Responder>, onSaved = vi.fn(), onClose = vi.fn()) {
  return mount(<SettingsDialog isAdmin={isAdmin} onSaved={onSaved} onClose={onClose} />, {
    "POST /api/run-lengths": answerRunLengths,
    ...routes,
  });
}

describe("settings dialog", () => {
  afterEach(() => vi.restoreAllMocks());

  it("shows each rule set's run lengths beside it, or why they are missing", async () => {
    const { container } = await open(false, { "GET /api/config": () => jsonResponse(200, stored) });
    await settle();
    for (const line of [
      "ложная тревога в среднем раз в ~93 точек; сдвиг на 1σ замечается в среднем за ~12 точек",
      "ложная тревога в среднем раз в ~74 точек; сдвиг на 1σ замечается в среднем за ~9,7 точек",
      "ложная тревога в среднем раз в ~92 точек; сдвиг на 1σ замечается в среднем за ~9,3 точек",
    ]) {
      expect(getText(container, line)).toBeTruthy();
    }

    const failed = await open(false, {
      "GET /api/config": () => jsonResponse(200, stored),
      "POST /api/run-lengths": () => jsonResponse(500, { error: "внутренняя ошибка" }),
    });
    await settle();
    expect(getText(failed.container, "Средние длины серий не получены: внутренняя ошибка")).toBeTruthy();
  });

  it("refuses GRR thresholds 30 / 10 before any request", async () => {
    const { container, calls } = await open(false, { "GET /api/config": () => jsonResponse(200, stored) });
    await settle();
    await type(field(container, "Годно <"), "30");
    await type(field(container, "Условно ≤"), "10");
    await click(getButton(container, "Сохранить"));
    expect(getText(container, "⚠ Пороги GRR: заполните все три поля; «годно» < «условно», ndc ≥ 1.")).toBeTruthy();
    expect(calls.filter((c) => c.path !== "/api/run-lengths").map((c) => c.method)).toEqual(["GET"]);
    expect(getText(container, "Выгрузка и загрузка данных — у администратора.")).toBeTruthy();
  });

  it("puts the whole document over the stored one and hands the answer on", async () => {
    let reads = 0;
    let put: FakeRequest | undefined;
    const onSaved = vi.fn();
    const onClose = vi.fn();
    const { container } = await open(
      false,
      {
        // A protocol number was drawn while the dialog was open: the counter moved on.
        "GET /api/config": () => jsonResponse(200, reads++ === 0 ? stored : { ...stored, protocolCounter: 18 }),
        "PUT /api/config": (req) => {
          put = req;
          return jsonResponse(200, JSON.parse(String(req.body)));
        },
      },
      onSaved,
      onClose,
    );
    await settle();
    expect(field(container, "Счётчики протоколов (SPC / MSA)").value).toBe("17 / 4");
    await typeArea(field(container, "Цеха (по одному в строке)"), "Цех 1\n  Цех 5 \n");
    await type(field(container, "Отлично ≥"), "2,0");
    await click(getText(container, "Nelson (8 правил)"));
    await click(getButton(container, "Сохранить"));
    const sent = JSON.parse(String(put?.body)) as Config;
    expect(sent).toEqual({
      ...stored,
      protocolCounter: 18,
      workshops: ["Цех 1", "Цех 5"],
      ruleSet: "NELSON",
      thresholds: { ...stored.thresholds, excellent: 2 },
    });
    expect(onSaved).toHaveBeenCalledWith(sent);
    expect(onClose).toHaveBeenCalled();
  });

  it("shows the program's refusal and stays open", async () => {
    const onClose = vi.fn();
    const { container } = await open(
      false,
      {
        "GET /api/config": () => jsonResponse(200, stored),
        "PUT /api/config": () =>
          jsonResponse(422, { error: "пороги должны убывать: excellent ≥ acceptable ≥ warning" }),
      },
      vi.fn(),
      onClose,
    );
    await settle();
    await type(field(container, "Отлично ≥"), "1");
    await click(getButton(container, "Сохранить"));
    expect(getText(container, "⚠ пороги должны убывать: excellent ≥ acceptable ≥ warning")).toBeTruthy();
    expect(field(container, "Отлично ≥").value).toBe("1");
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe("data section", () => {
  afterEach(() => vi.restoreAllMocks());
  const info = {
    dbPath: "/data/spc.db",
    pendingRestore: true,
    schemaVersion: 7,
    sizeBytes: 5 * 1024 * 1024 + 300 * 1024,
    lastRestore: null,
    auditHead: { record: 41, hash16: "9f86d081884c7d65" },
  };

  async function chooseFile(container: HTMLElement, file: File) {
    const input = container.querySelector<HTMLInputElement>("input[type=file]") as HTMLInputElement;
    Object.defineProperty(input, "files", { value: [file], configurable: true });
    await act(async () => input.dispatchEvent(new Event("change", { bubbles: true })));
  }

  it("shows the database line and the pending note, refuses a file above 256 MB without a request", async () => {
    const { container, calls } = await open(true, {
      "GET /api/config": () => jsonResponse(200, stored),
      "GET /api/backup/info": () => jsonResponse(200, info),
    });
    await settle();
    expect(getText(container, "База: /data/spc.db · размер 5,3 МБ · версия структуры 7").textContent).toBeTruthy();
    getText(container, "Журнал аудита: запись № 41 · отпечаток 9f86d081884c7d65");
    expect(
      getText(
        container,
        "⏳ Загруженный файл ожидает применения — данные будут заменены при следующем запуске программы.",
      ),
    ).toBeTruthy();
    const big = new File(["x"], "big.spcdb");
    Object.defineProperty(big, "size", { value: 300 * 1024 * 1024 });
    await chooseFile(container, big);
    const before = calls.length;
    await click(getButton(container, "Загрузить данные из файла"));
    expect(getText(container, "⚠ Загрузка не удалась: файл больше 256 МБ — сервер такой не примет")).toBeTruthy();
    expect(calls.length).toBe(before);
  });

  it("uploads after the question and reports the restart; a failed download is told", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    let form: FormData | undefined;
    const { container } = await open(true, {
      "GET /api/config": () => jsonResponse(200, stored),
      "GET /api/backup/info": () => jsonResponse(200, { ...info, pendingRestore: false }),
      "POST /api/restore": (req) => {
        form = req.body as FormData;
        return jsonResponse(200, { ok: true, restartRequired: true });
      },
      "GET /api/backup": () => jsonResponse(500, { error: "резервная копия: нет места" }),
    });
    await settle();
    expect(
      queryText(
        container,
        "⏳ Загруженный файл ожидает применения — данные будут заменены при следующем запуске программы.",
      ),
    ).toBeNull();
    await chooseFile(container, new File(["SQLite format 3"], "old.spcdb"));
    await click(getButton(container, "Загрузить данные из файла"));
    expect(window.confirm).toHaveBeenCalledWith(
      "Текущие данные будут заменены данными из файла. Копия текущей базы сохранится рядом. Продолжить?",
    );
    expect((form?.get("file") as File).name).toBe("old.spcdb");
    expect(
      getText(
        container,
        "Файл принят. Перезапустите программу НА КОМПЬЮТЕРЕ С БАЗОЙ (закройте и откройте ПК «Kvarta»); если работаете с планшета — перезапуск нужен на сервере, а не в браузере. После запуска данные будут заменены.",
      ),
    ).toBeTruthy();
    await click(getButton(container, "Выгрузить все данные (резервная копия)"));
    expect(getText(container, "⚠ Выгрузка не удалась: резервная копия: нет места")).toBeTruthy();
  });

  it("on a database server names it and offers no transfer of its own", async () => {
    const managed =
      "база данных на сервере PostgreSQL: резервные копии и восстановление делаются средствами самого сервера (pg_dump и pg_restore, pg_basebackup, репликация) — в программе эта операция недоступна";
    const { container } = await open(true, {
      "GET /api/config": () => jsonResponse(200, stored),
      "GET /api/backup/info": () =>
        jsonResponse(200, {
          ...info,
          dbPath: "PostgreSQL: host=db1 port=5432 dbname=kvarta user=kvarta",
          sizeBytes: null,
          pendingRestore: false,
          serverManaged: managed,
        }),
    });
    await settle();
    getText(container, "База: PostgreSQL: host=db1 port=5432 dbname=kvarta user=kvarta · версия структуры 7");
    getText(container, managed);
    expect(() => getButton(container, "Выгрузить все данные (резервная копия)")).toThrow();
    expect(() => getButton(container, "Загрузить данные из файла")).toThrow();
  });

  it("tells what became of the last restore", async () => {
    const reason = "файл не является базой данных ПК «Kvarta»: файл повреждён (проверка целостности: …)";
    const { container } = await open(true, {
      "GET /api/config": () => jsonResponse(200, stored),
      "GET /api/backup/info": () =>
        jsonResponse(200, { ...info, lastRestore: { at: "2026-12-15T10:00:00Z", outcome: "rolledBack", reason } }),
    });
    await settle();
    const line = container.querySelector(".settings__transfer .error-note");
    expect(line?.textContent).toMatch(/^Последнее восстановление \(.+\) не удалось: база из файла не открылась/);
    expect(line?.textContent).toContain(`Причина: ${reason}`);
  });
});
