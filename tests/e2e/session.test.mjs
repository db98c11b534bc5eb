// Guards and sessions across the interface and the program.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { createOperation, createUser } from "./lib/api.mjs";
import { openRoute, signInByTerminal, useProgram, waitForHash } from "./lib/session.mjs";

const PIN = "3141";

const env = useProgram(async (api) => {
  let target;
  await createUser(api, "Орлов", "admin", PIN); // signs this client in as the administrator
  const controller = await api.post("/api/users", { name: "Лебедев", role: "controller" });
  await api.post("/api/users", { name: "Кравец", role: "engineer" });
  const { operation } = await createOperation(api, "Вал", "В-1", "Токарная", "Цех 1");
  for (let i = 1; i <= 42; i++) {
    target = await api.post("/api/characteristics", {
      operationId: operation.id, name: `Размер ${i}`, unit: "мм", nominal: 10, lsl: 9.9, usl: 10.1,
    });
  }
  assert.equal(target.id, 42, "the workspace route of the tests names characteristic 42");
  await api.post("/api/auth/set-secret", { userId: controller.id, secret: PIN });
});

describe("sessions and guards", () => {
  it("a controller opening the journal lands on the picker", async () => {
    const page = await env.newPage();
    await page.goto(`${env.url}/`);
    await signInByTerminal(page, "Лебедев Контролёр", PIN);
    await page.getByText("Что измеряем?").waitFor();
    await openRoute(page, "#/journal");
    await waitForHash(page, "#/pick");
    await page.getByText("Что измеряем?").waitFor();
    assert.equal(await page.getByRole("button", { name: "Журнал" }).count(), 0);
    await page.context().close();
  });

  it("a reload on the workspace of 42 returns to the picker of 42, preselected", async () => {
    const page = await env.newPage();
    await page.goto(`${env.url}/#/control/42`);
    await waitForHash(page, "#/user");
    await signInByTerminal(page, "Орлов Администратор", PIN);
    await page.getByText("Что измеряем?").waitFor();
    await openRoute(page, "#/pick/42");
    await page.getByRole("button", { name: "НАЧАТЬ ИЗМЕРЕНИЯ" }).click();
    await waitForHash(page, "#/control/42");
    await page.getByRole("button", { name: "+ строка" }).waitFor();

    await page.reload();
    await waitForHash(page, "#/pick/42");
    const passport = page.getByRole("complementary", { name: "Паспорт характеристики" });
    await passport.getByText("Размер 42").waitFor();
    await passport.getByText("9,9 … 10,1").waitFor();
    await page.context().close();
  });

  it("a 401 in the middle of the work returns to the sign-in terminal", async () => {
    const page = await env.newPage();
    await page.goto(`${env.url}/`);
    await signInByTerminal(page, "Орлов Администратор", PIN);
    await page.getByText("Что измеряем?").waitFor();
    await page.getByText("Вал").click();
    await page.getByText("Токарная").click();
    await page.getByText("Размер 7", { exact: true }).click();
    await page.getByRole("button", { name: "НАЧАТЬ ИЗМЕРЕНИЯ" }).click();
    await page.getByRole("button", { name: "+ строка" }).waitFor();

    await page.context().clearCookies(); // the session is gone, as after its expiry
    await page.getByRole("button", { name: "СМЕНИТЬ ▾" }).click();
    await page.getByText("Кто работает за терминалом?").waitFor();
    assert.equal(new URL(page.url()).hash, "#/user");
    await page.context().close();
  });
});
