// One program and one browser per test file.
import { after, before } from "node:test";
import { apiClient } from "./api.mjs";
import { launchBrowser } from "./browser.mjs";
import { startProgram } from "./program.mjs";

/**
 * Starts the program and the browser before the file's tests, seeds data
 * through the API with seed(api), and stops both after the tests. The
 * returned object is filled in by the time tests run.
 */
export function useProgram(seed = async () => {}) {
  const env = { program: null, browser: null, api: null, url: "" };
  before(async () => {
    env.program = await startProgram();
    env.url = env.program.url;
    env.api = apiClient(env.url);
    env.browser = await launchBrowser();
    await seed(env.api);
  });
  after(async () => {
    await env.browser?.close();
    await env.program?.stop();
  });
  /** A page of a fresh browser profile (own cookies and storage). */
  env.newPage = async () => {
    const context = await env.browser.newContext({ viewport: { width: 1024, height: 600 }, locale: "ru-RU" });
    const page = await context.newPage();
    page.setDefaultTimeout(15_000);
    return page;
  };
  return env;
}

/**
 * Signs the page's browser context in with one request from a page of the
 * program (the session cookie is then the context's). The page shows
 * nothing useful afterwards: load the route wanted.
 */
export async function signInByRequest(page, url, userId, pin) {
  await page.goto(`${url}/#/user`);
  await page.evaluate(async ({ userId, pin }) => {
    const res = await fetch("/api/auth/login", {
      method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ userId, secret: pin }),
    });
    if (!res.ok) throw new Error(await res.text());
  }, { userId, pin });
}

/** Signs in through the terminal: the user's tile, the PIN, "Войти". */
export async function signInByTerminal(page, name, pin) {
  await page.getByRole("button", { name }).click();
  await page.getByPlaceholder("PIN", { exact: true }).fill(pin);
  await page.getByRole("button", { name: "Войти" }).click();
}

/** Opens a route of the page's document, as typing it into the address bar does. */
export async function openRoute(page, hash) {
  await page.evaluate((h) => {
    window.location.hash = h;
  }, hash);
}

/** Waits until the page shows the route (hash changes are no page loads). */
export async function waitForHash(page, hash) {
  await page.waitForFunction((h) => window.location.hash === h, hash);
}
