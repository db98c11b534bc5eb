// Debian's Chromium driven through playwright-core (from the interface's
// locked packages). Every launch gets a fresh profile of its own.
import { existsSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { ROOT } from "./program.mjs";

const require = createRequire(path.join(ROOT, "frontend", "package.json"));
const { chromium } = require("playwright-core");

export const CHROMIUM = process.env.CHROMIUM ?? "/usr/bin/chromium";

export function launchBrowser() {
  if (!existsSync(CHROMIUM)) {
    throw new Error(`нет браузера ${CHROMIUM}: установите его (scripts/setup)`);
  }
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      // The headless browser still builds its own toolbar and address-bar
      // pages for every new window; they only compete with the page under
      // test for this machine's two cores.
      "--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup,WebUIOmniboxFullPopup,WebUIReloadButton,WebUIToolbar",
    ],
  });
}
