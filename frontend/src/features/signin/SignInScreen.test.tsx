// @vitest-environment jsdom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { jsonResponse, type FakeRequest } from "../../testing/fake-fetch";
import { click, getButton, getInput, getText, mount, queryText, settle, submit, type } from "../../testing/dom";
import { SignInScreen } from "./SignInScreen";

const ivanov = { id: 3, name: "Иванов", role: "controller", active: true };
const users = [ivanov, { id: 4, name: "Архивов", role: "admin", active: false }];
const pause = (ms: number) => act(() => new Promise<void>((r) => setTimeout(r, ms)));
const body = (req: FakeRequest) => JSON.parse(req.body as string) as unknown;

async function openPin(routes: Parameters<typeof mount>[1]) {
  const onSignedIn = vi.fn();
  const view = await mount(<SignInScreen onSignedIn={onSignedIn} />, {
    "GET /api/users": () => jsonResponse(200, users),
    ...routes,
  });
  await settle();
  await click(getText(view.container, "Иванов"));
  return { ...view, onSignedIn };
}

describe("sign-in terminal", () => {
  it("shows a tile per active user and signs in with the PIN on Enter", async () => {
    const { container, calls, onSignedIn } = await openPin({
      "POST /api/auth/login": () => jsonResponse(200, ivanov),
    });
    expect(queryText(container, "Архивов")).toBeNull();
    expect(getText(container, "Контролёр")).toBeTruthy();
    expect(getButton(container, "Войти").disabled).toBe(true);
    await type(getInput(container, "PIN"), "1234");
    await submit(getInput(container, "PIN"));
    expect(body(calls[1]!)).toEqual({ userId: 3, secret: "1234" });
    expect(onSignedIn).toHaveBeenCalledWith({ id: 3, name: "Иванов", role: "controller" });
  });

  it("switches to setting a PIN on 409 without an error, checks it, then sets it", async () => {
    const { container, calls, onSignedIn } = await openPin({
      "POST /api/auth/login": () => jsonResponse(409, { error: "секрет не установлен — задайте PIN при первом входе" }),
      "POST /api/auth/set-secret": () => jsonResponse(200, ivanov),
    });
    await type(getInput(container, "PIN"), "12");
    await click(getButton(container, "Войти"));
    expect(getText(container, "Первый вход: придумайте PIN (минимум 4 символа) и введите его дважды.")).toBeTruthy();
    expect(container.querySelector('[role="alert"]')).toBeNull();

    const cases: [string, string, string][] = [
      ["12", "12", "PIN — не короче 4 символов."],
      ["  12  ", "  12  ", "PIN — не короче 4 символов."],
      ["1234", "1235", "PIN не совпадает — введите одинаковый в оба поля."],
    ];
    for (const [pin, repeat, message] of cases) {
      await type(getInput(container, "PIN"), pin);
      await type(getInput(container, "повторите PIN"), repeat);
      await click(getButton(container, "Установить и войти"));
      expect(getText(container, message)).toBeTruthy();
      expect([getInput(container, "PIN").value, getInput(container, "повторите PIN").value]).toEqual(["", ""]);
    }
    expect(calls.map((c) => c.path)).toEqual(["/api/users", "/api/auth/login"]);

    await type(getInput(container, "PIN"), " 4321 ");
    await type(getInput(container, "повторите PIN"), " 4321 ");
    await click(getButton(container, "Установить и войти"));
    expect(body(calls[2]!)).toEqual({ userId: 3, secret: " 4321 " });
    expect(onSignedIn).toHaveBeenCalledOnce();
  });

  it("takes the PIN from the on-screen digits, into the field last touched", async () => {
    const { container, calls } = await openPin({
      "POST /api/auth/login": () => jsonResponse(409, { error: "секрет не установлен — задайте PIN при первом входе" }),
      "POST /api/auth/set-secret": () => jsonResponse(200, ivanov),
    });
    for (const key of ["7", "3", "9", "0"]) {
      await click(getButton(container, key));
    }
    await click(container.querySelector<HTMLButtonElement>('[aria-label="Стереть"]')!);
    await click(getButton(container, "1"));
    expect(getInput(container, "PIN").value).toBe("7391");
    await click(getButton(container, "Войти"));
    for (const key of ["7", "3", "9", "1"]) {
      await click(getButton(container, key));
    }
    expect(getInput(container, "повторите PIN").value).toBe("7391");
    await click(getButton(container, "Установить и войти"));
    expect(body(calls[2]!)).toEqual({ userId: 3, secret: "7391" });
  });

  it("shows a refused sign-in as text and clears the PIN", async () => {
    const { container, onSignedIn } = await openPin({
      "POST /api/auth/login": () => jsonResponse(401, { error: "<b>неверный</b> PIN/пароль" }),
    });
    await type(getInput(container, "PIN"), "0000");
    await click(getButton(container, "Войти"));
    expect(getText(container, "⚠ <b>неверный</b> PIN/пароль")).toBeTruthy();
    expect(container.querySelector("b")).toBeNull();
    expect(getInput(container, "PIN").value).toBe("");
    expect(onSignedIn).not.toHaveBeenCalled();
  });

  it("tells the tries left, counts a lock down and drops its refusal once it has passed", async () => {
    const answers = [
      new Response(JSON.stringify({ error: "неверный PIN/пароль" }), {
        status: 401,
        headers: { "X-Attempts-Left": "2" },
      }),
      new Response(JSON.stringify({ error: "слишком много неудачных попыток — подождите 30 секунд" }), {
        status: 429,
        headers: { "Retry-After": "2" },
      }),
    ];
    const { container } = await openPin({ "POST /api/auth/login": () => answers.shift()! });
    await type(getInput(container, "PIN"), "0000");
    await click(getButton(container, "Войти"));
    expect(getText(container, "Осталось 2 попытки — после этого вход заблокируется на 30 секунд.")).toBeTruthy();

    await type(getInput(container, "PIN"), "1234");
    await click(getButton(container, "Войти"));
    expect(getText(container, "⚠ слишком много неудачных попыток — подождите 30 секунд")).toBeTruthy();
    expect(getText(container, "Вход заблокирован — снова можно через 2 с.")).toBeTruthy();
    expect(queryText(container, "Осталось 2 попытки — после этого вход заблокируется на 30 секунд.")).toBeNull();
    await type(getInput(container, "PIN"), "1234");
    expect(getButton(container, "Войти").disabled).toBe(true);

    await pause(1050);
    expect(getText(container, "Вход заблокирован — снова можно через 1 с.")).toBeTruthy();
    await pause(1000);
    expect(container.querySelector('[role="alert"]')).toBeNull();
    expect(container.querySelector('[role="status"]')).toBeNull();
    expect(getButton(container, "Войти").disabled).toBe(false);
  });

  it("offers only the bootstrap tile while there are no users; it signs in without a request", async () => {
    const onSignedIn = vi.fn();
    const { container, calls } = await mount(<SignInScreen onSignedIn={onSignedIn} />, {
      "GET /api/users": () => jsonResponse(200, []),
    });
    await settle();
    expect(
      getText(
        container,
        "Справочник пользователей пуст. Нажмите «Первичная настройка» и создайте первого администратора — после этого вход станет по выбору пользователя и PIN.",
      ),
    ).toBeTruthy();
    expect(container.querySelectorAll("button")).toHaveLength(1);
    await click(getText(container, "вход без PIN — создать первого администратора"));
    expect(onSignedIn).toHaveBeenCalledWith({ id: null, name: "Первичная настройка", role: "admin" });
    expect(calls).toHaveLength(1);
  });

  it("shows a failed user list as its message", async () => {
    const { container } = await mount(<SignInScreen onSignedIn={vi.fn()} />, {
      "GET /api/users": () => jsonResponse(500, { error: "БД недоступна" }),
    });
    await settle();
    expect(getText(container, "⚠ БД недоступна")).toBeTruthy();
    expect(getText(container, "Кто работает за терминалом?")).toBeTruthy();
  });
});
