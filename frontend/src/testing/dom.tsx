// Mounting screens in jsdom and acting on them as a user would: by texts,
// placeholders and roles. For test files that run in the jsdom environment.
import { act, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { onTestFinished } from "vitest";
import { ApiContext } from "../api/context";
import { createApiClient } from "../api/client";
import { createFakeFetch, type Responder } from "./fake-fetch";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** Renders the element with a client over a fake transport of the given routes. */
export async function mount(ui: ReactNode, routes: Record<string, Responder>) {
  const fake = createFakeFetch(routes);
  const client = createApiClient({ fetch: fake.fetch });
  const container = document.createElement("div");
  document.body.append(container);
  const root = createRoot(container);
  await act(async () => root.render(<ApiContext value={client}>{ui}</ApiContext>));
  onTestFinished(() => {
    act(() => root.unmount());
    container.remove();
  });
  return { container, calls: fake.calls, client };
}

/** Lets pending answers and the renders they cause finish. */
export async function settle() {
  for (let i = 0; i < 5; i++) {
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
  }
}

function elements(root: ParentNode): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>("*")];
}

/** The innermost element whose whole text is the given one, or null. */
export function queryText(root: ParentNode, text: string): HTMLElement | null {
  const hits = elements(root).filter((e) => e.textContent?.trim() === text);
  return hits.find((e) => !hits.some((o) => o !== e && e.contains(o))) ?? null;
}

export function getText(root: ParentNode, text: string): HTMLElement {
  const e = queryText(root, text);
  if (e === null) {
    throw new Error(`no element with the text ${JSON.stringify(text)} in: ${root.textContent ?? ""}`);
  }
  return e;
}

export function getButton(root: ParentNode, name: string): HTMLButtonElement {
  const b = [...root.querySelectorAll("button")].find((e) => e.textContent?.trim() === name);
  if (b === undefined) {
    throw new Error(`no button ${JSON.stringify(name)}`);
  }
  return b;
}

export function getInput(root: ParentNode, placeholder: string): HTMLInputElement {
  const i = root.querySelector<HTMLInputElement>(`input[placeholder="${placeholder}"]`);
  if (i === null) {
    throw new Error(`no input with the placeholder ${JSON.stringify(placeholder)}`);
  }
  return i;
}

/** Clicks the element (its closest button, for a text inside one). */
export async function click(e: HTMLElement) {
  await act(async () => (e.closest("button") ?? e).click());
  await settle();
}

/** Types into a controlled input as the browser does. */
export async function type(input: HTMLInputElement, value: string) {
  const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set;
  await act(async () => {
    set?.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

/** Submits the form the element is in, as Enter does. */
export async function submit(e: HTMLElement) {
  await act(async () => e.closest("form")?.requestSubmit());
  await settle();
}
