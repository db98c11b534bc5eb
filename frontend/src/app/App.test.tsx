// @vitest-environment jsdom
import { act } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { jsonResponse, type Responder } from "../testing/fake-fetch";
import { click, getButton, getText, mount, queryText, settle } from "../testing/dom";
import { App } from "./App";

const engineer = { id: 5, name: "Петрова", role: "engineer", active: true };
const controller = { id: 6, name: "Сидоров", role: "controller", active: true };
const config = { thresholds: { excellent: 1.67, acceptable: 1.33, warning: 1 } };
const tree = [
  {
    id: 1,
    name: "Вал",
    drawingNo: "",
    active: true,
    operations: [
      {
        id: 10,
        productId: 1,
        name: "Токарная",
        workshop: "",
        active: true,
        characteristics: [
          {
            id: 42,
            operationId: 10,
            name: "Диаметр",
            unit: "мм",
            nominal: 20,
            lsl: 19.9,
            usl: 20.1,
            dataKind: "variable",
            subgroupSize: 1,
            instrumentId: null,
            chartType: "",
            active: true,
            suggestedChart: "XMR",
          },
        ],
      },
    ],
  },
];

function signedIn(user: object, more: Record<string, Responder> = {}): Record<string, Responder> {
  return {
    "GET /api/config": () => jsonResponse(200, config),
    "GET /api/auth/me": () => jsonResponse(200, user),
    ...more,
  };
}

describe("shell", () => {
  beforeEach(() => {
    window.history.replaceState(null, "", "/");
    localStorage.clear();
  });

  it("asks for the configuration and the user together before showing any screen", async () => {
    window.location.hash = "#/journal";
    const answers: (() => void)[] = [];
    const later =
      (body: object, status = 200): Responder =>
      () =>
        new Promise((resolve) => answers.push(() => resolve(jsonResponse(status, body))));
    const { container, calls } = await mount(<App />, {
      "GET /api/config": later(config),
      "GET /api/auth/me": later({ error: "нет сессии" }, 401),
      "GET /api/users": () => jsonResponse(200, []),
    });
    expect(calls.map((c) => c.path).sort()).toEqual(["/api/auth/me", "/api/config"]);
    expect(container.textContent).toBe("");
    answers.forEach((answer) => answer());
    await settle();
    expect(window.location.hash).toBe("#/user");
    expect(getText(container, "Кто работает за терминалом?")).toBeTruthy();
  });

  it("after a reload on the workspace returns to the picker with the characteristic preselected", async () => {
    window.location.hash = "#/control/42";
    const { container } = await mount(
      <App />,
      signedIn(engineer, {
        "GET /api/tree": () => jsonResponse(200, tree),
        "GET /api/sessions/draft?characteristicId=42": () => jsonResponse(404, { error: "запись не найдена" }),
        "GET /api/characteristics/42/baselines": () => jsonResponse(200, []),
      }),
    );
    await settle();
    expect(window.location.hash).toBe("#/pick/42");
    await click(getButton(container, "НАЧАТЬ ИЗМЕРЕНИЯ"));
    expect(window.location.hash).toBe("#/control/42");
    // The workspace and its charts load on first use.
    await vi.waitFor(
      async () => {
        await settle();
        getButton(container, "+ строка");
      },
      { timeout: 30_000 },
    );
    expect(getButton(container, "СМЕНИТЬ ▾")).toBeTruthy();
    expect(getButton(container, "Петрова · Инженер по качеству ⏻").title).toBe("Выйти и сменить пользователя");
  }, 40_000);

  it("keeps a controller off the sections and shows him no tabs", async () => {
    window.location.hash = "#/journal";
    const { container } = await mount(
      <App />,
      signedIn(controller, { "GET /api/tree": () => jsonResponse(200, tree) }),
    );
    await settle();
    expect(window.location.hash).toBe("#/pick");
    expect(getText(container, "Что измеряем?")).toBeTruthy();
    expect(queryText(container, "Журнал")).toBeNull();
    for (const section of ["#/msa", "#/catalog/users", "#/learn/xmr"]) {
      await act(async () => {
        window.location.hash = section;
        window.dispatchEvent(new HashChangeEvent("hashchange"));
      });
      await settle();
      expect(window.location.hash).toBe("#/pick");
    }
  });

  it("signs out on a 401 from any request", async () => {
    window.location.hash = "#/pick";
    const { container, calls } = await mount(
      <App />,
      signedIn(engineer, {
        "GET /api/tree": () => jsonResponse(401, { error: "сессия истекла — войдите заново" }),
        "GET /api/users": () => jsonResponse(200, [engineer]),
      }),
    );
    await settle();
    expect(window.location.hash).toBe("#/user");
    expect(getText(container, "Кто работает за терминалом?")).toBeTruthy();
    expect(calls.map((c) => c.path)).toContain("/api/users");
  });

  it("signs out through the chip, ignoring a failed logout", async () => {
    window.location.hash = "#/msa";
    const { container, calls } = await mount(
      <App />,
      signedIn(engineer, {
        "POST /api/auth/logout": () => jsonResponse(500, { error: "сбой" }),
        "GET /api/users": () => jsonResponse(200, [engineer]),
        "GET /api/tree": () => jsonResponse(200, tree),
        "GET /api/instruments": () => jsonResponse(200, []),
      }),
    );
    await settle();
    expect(getText(container, "MSA")).toBeTruthy();
    await click(getButton(container, "Петрова · Инженер по качеству ⏻"));
    expect(calls.some((c) => c.method === "POST" && c.path === "/api/auth/logout")).toBe(true);
    expect(window.location.hash).toBe("#/user");
    expect(getText(container, "Кто работает за терминалом?")).toBeTruthy();
  });

  it("shows the bootstrap banner to the pseudo-user, whose button opens the users tab", async () => {
    const { container } = await mount(<App />, {
      "GET /api/config": () => jsonResponse(200, config),
      "GET /api/auth/me": () => jsonResponse(401, { error: "нет сессии" }),
      "GET /api/users": () => jsonResponse(200, []),
      "GET /api/tree": () => jsonResponse(200, []),
      "GET /api/products": () => jsonResponse(200, []),
      "GET /api/instruments": () => jsonResponse(200, []),
    });
    await settle();
    await click(getText(container, "Первичная настройка"));
    expect(window.location.hash).toBe("#/pick");
    expect(
      getText(
        container,
        "🛠 Первичная настройка: создайте первого администратора — после этого вход только по выбору пользователя и PIN.",
      ),
    ).toBeTruthy();
    await click(getButton(container, "Создать пользователей →"));
    expect(window.location.hash).toBe("#/catalog/users");
    // The catalogue's code loads with its first opening.
    const end = Date.now() + 10_000;
    while (queryText(container, "Пользователей нет.") === null && Date.now() < end) {
      await act(async () => {
        await new Promise((r) => setTimeout(r, 20));
      });
    }
    expect(getText(container, "Пользователей нет.")).toBeTruthy();
  });

  it("warns administrators of a staged restore on every screen and withdraws it", async () => {
    const admin = { id: 7, name: "Орлов", role: "admin", active: true };
    let staged = true;
    window.history.replaceState(null, "", "/#/pick");
    const { container, calls } = await mount(
      <App />,
      signedIn(admin, {
        "GET /api/tree": () => jsonResponse(200, tree),
        "GET /api/backup/info": () =>
          jsonResponse(200, { dbPath: "/x/kvarta.db", pendingRestore: staged, schemaVersion: 9, sizeBytes: 1 }),
        "DELETE /api/restore": () => {
          staged = false;
          return new Response(null, { status: 204 });
        },
      }),
    );
    await settle();
    const warning = container.querySelector(".restore-banner");
    expect(warning?.textContent).toContain("при следующем запуске программы она заменит базу");
    await click(getButton(container, "Отменить загрузку"));
    expect(calls.some((c) => c.method === "DELETE" && c.path === "/api/restore")).toBe(true);
    expect(container.querySelector(".restore-banner")).toBeNull();
  });

  it("after the first-run setup is refused, the terminal says what to do next", async () => {
    let users: object[] = [];
    const { container } = await mount(<App />, {
      "GET /api/config": () => jsonResponse(200, config),
      "GET /api/auth/me": () => jsonResponse(401, { error: "нет сессии" }),
      "GET /api/users": () => jsonResponse(200, users),
      "GET /api/tree": () => jsonResponse(200, []),
    });
    await settle();
    await click(getText(container, "Первичная настройка"));
    users = [{ ...engineer, role: "admin" }];
    // The program refuses the setup once an administrator exists.
    await act(async () => window.dispatchEvent(new Event("spc:unauthorized")));
    await settle();
    expect(container.querySelector('.ok-note[role="status"]')?.textContent).toMatch(
      /^Первичная настройка завершена: администратор создан\./,
    );
  });
});
