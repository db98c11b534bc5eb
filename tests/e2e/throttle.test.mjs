// Wrong PINs at the terminal meet the program's sign-in throttle.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { createUser } from "./lib/api.mjs";
import { useProgram } from "./lib/session.mjs";

const env = useProgram(async (api) => {
  await createUser(api, "Зайцев", "admin", "8642");
});

describe("sign-in throttle", () => {
  it("five wrong PINs, then even the right one is refused with the throttle message", async () => {
    const page = await env.newPage();
    await page.goto(`${env.url}/`);
    await page.getByRole("button", { name: "Зайцев Администратор" }).click();
    const pin = page.getByPlaceholder("PIN", { exact: true });
    const error = page.getByRole("alert");
    for (let i = 0; i < 5; i++) {
      await pin.fill(`000${i}`);
      await page.getByRole("button", { name: "Войти" }).click();
      await error.getByText("неверный PIN/пароль").waitFor();
      await pin.and(page.locator('[value=""]')).waitFor(); // both inputs cleared
      if (i < 4) await page.getByText(new RegExp(`^Остал(ась|ось) ${4 - i} попытк`)).waitFor();
    }
    // The fifth wrong PIN locks: the terminal counts the lock down.
    await page.getByRole("status").getByText(/^Вход заблокирован — снова можно через (30|29|28) с\.$/).waitFor();
    assert.equal(await page.getByRole("button", { name: "Войти" }).isDisabled(), true);
    await page.getByRole("status").getByText(/через 2\d с\.$/).waitFor();
    // A reload forgets the countdown; the program still refuses and says how long.
    await page.reload();
    await page.getByRole("button", { name: "Зайцев Администратор" }).click();
    await pin.fill("8642");
    await page.getByRole("button", { name: "Войти" }).click();
    await error.getByText("слишком много неудачных попыток — подождите 30 секунд").waitFor();
    await page.getByRole("status").getByText(/^Вход заблокирован — снова можно через (2\d|1\d) с\.$/).waitFor();
    await page.getByText("Кто работает за терминалом?").waitFor();
    await page.context().close();
  });
});
