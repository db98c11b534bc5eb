// Steps through the screens on the demo data (seedDemo) that several
// browser files take: signing the administrator in, the sections, the
// picker down to a characteristic's workspace, a paste, and the protocols
// the journal files save.
import { DEMO_PIN, DEMO_USERS } from "./demo.mjs";
import { signInByTerminal } from "./session.mjs";

export const XMR_VALUES = ["19,991", "19,988", "19,993", "19,990", "19,986", "19,992", "19,989", "19,994"];
// Lines of the p chart's grid: sample size nᵢ, nonconforming Dᵢ.
export const P_ROWS = [[50, 2], [50, 3], [48, 1], [50, 4], [52, 2], [50, 3]];
// 5 parts × 2 operators × 2 trials: columns A1 A2 B1 B2.
export const GRR_ROWS = [
  [10.1, 10.2, 10.15, 10.1],
  [10.4, 10.5, 10.45, 10.5],
  [9.9, 9.8, 9.85, 9.9],
  [10.2, 10.25, 10.2, 10.3],
  [10.0, 10.05, 10.1, 10.0],
];

/** A fresh page of env signed in as the demo administrator, on the picker. */
export async function signInAdmin(env) {
  const page = await env.newPage();
  await page.goto(`${env.url}/`);
  await signInByTerminal(page, new RegExp(`^${DEMO_USERS.admin}`), DEMO_PIN);
  await page.getByText("Что измеряем?").waitFor();
  return page;
}

/** The button of a section in the navigation bar. */
export const section = (page, name) =>
  page.getByRole("navigation", { name: "Разделы" }).getByRole("button", { name, exact: true });

/** Opens a characteristic's workspace through the picker. */
export async function openWorkspace(page, product, operation, characteristic) {
  await page.getByRole("button", { name: new RegExp(`^${product}`) }).click();
  await page.getByRole("button", { name: new RegExp(`^${operation}`) }).click();
  await page.getByRole("button", { name: new RegExp(`^${characteristic}`) }).click();
  await page.getByRole("button", { name: "НАЧАТЬ ИЗМЕРЕНИЯ" }).click();
  await page.getByRole("button", { name: "+ строка" }).waitFor();
}

/** Pastes tab-separated text into a cell, as Ctrl+V from a spreadsheet does. */
export async function pasteInto(page, cell, text) {
  await cell.focus();
  await page.evaluate((t) => {
    const data = new DataTransfer();
    data.setData("text/plain", t);
    document.activeElement.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
}

/** Rows as a spreadsheet copies them: tab-separated, decimal commas, CRLF. */
export const tsv = (rows) => rows.map((r) => r.map((v) => String(v).replace(".", ",")).join("\t")).join("\r\n");
