// From an empty database to the first administrator at the picker.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { signInByTerminal, useProgram } from "./lib/session.mjs";

const env = useProgram();

describe("first run", () => {
  it("bootstrap tile → first administrator → first PIN in set mode → picker", async () => {
    const page = await env.newPage();
    await page.goto(`${env.url}/`);
    await page.getByText("Справочник пользователей пуст.", { exact: false }).waitFor();
    await page.getByRole("button", { name: /Первичная настройка/ }).click();

    await page.getByText("Что измеряем?").waitFor();
    assert.equal(new URL(page.url()).hash, "#/pick");
    await page.getByText("Первичная настройка: создайте первого администратора", { exact: false }).waitFor();

    // Until the user screens exist the administrator is created through the API,
    // as the bootstrap pseudo-user (no session; the program allows it while it
    // has no administrator).
    const status = await page.evaluate(async () => {
      const res = await fetch("/api/users", {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-User-Name": encodeURIComponent("Первичная настройка") },
        body: JSON.stringify({ name: "Смирнова <b>Е.</b>", role: "admin" }),
      });
      return res.status;
    });
    assert.equal(status, 201);

    await page.getByRole("button", { name: "Первичная настройка · Администратор ⏻" }).click();
    await page.getByText("Кто работает за терминалом?").waitFor();
    await page.getByRole("status").getByText("Первичная настройка завершена: администратор создан.", { exact: false }).waitFor();
    assert.equal(await page.getByText("вход без PIN — создать первого администратора").count(), 0);

    await signInByTerminal(page, "Смирнова <b>Е.</b> Администратор", "12");
    await page.getByText("Первый вход: придумайте PIN (минимум 4 символа) и введите его дважды.").waitFor();
    await page.getByPlaceholder("повторите PIN").fill("12");
    await page.getByRole("button", { name: "Установить и войти" }).click();
    await page.getByText("PIN — не короче 4 символов.").waitFor();

    await page.getByPlaceholder("PIN", { exact: true }).fill("5791");
    await page.getByPlaceholder("повторите PIN").fill("5791");
    await page.getByRole("button", { name: "Установить и войти" }).click();
    await page.getByText("Что измеряем?").waitFor();
    assert.equal(new URL(page.url()).hash, "#/pick");
    await page.getByRole("button", { name: "Смирнова <b>Е.</b> · Администратор ⏻" }).waitFor();
    assert.equal(await page.locator("header b").count(), 0, "names are shown as text, never as markup");

    // The session outlives a reload: no PIN is asked again.
    await page.reload();
    await page.getByText("Что измеряем?").waitFor();
    await page.context().close();
  });
});
