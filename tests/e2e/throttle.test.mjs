// Wrong PINs at the terminal meet the program's sign-in throttle.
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
    }
    await pin.fill("8642");
    await page.getByRole("button", { name: "Войти" }).click();
    await error.getByText("слишком много неудачных попыток — подождите 30 секунд").waitFor();
    await page.getByText("Кто работает за терминалом?").waitFor();
    await page.context().close();
  });
});
