// @vitest-environment jsdom
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { click, getButton, getText, mount } from "../testing/dom";
import { CrashGuard } from "./CrashGuard";

function Broken(): never {
  throw new Error("x is <undefined>");
}

/** A screen that fails on one route only, guarded as the shell guards it. */
function Routed() {
  const [route, setRoute] = useState("#/msa");
  return (
    <>
      <button onClick={() => setRoute("#/journal")}>Журнал</button>
      <CrashGuard key={route}>{route === "#/msa" ? <Broken /> : <p>Журнал открыт</p>}</CrashGuard>
    </>
  );
}

describe("crash guard", () => {
  it("replaces a failed screen with the crash notice, logs it, and starts afresh under a new key", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const { container } = await mount(
      <CrashGuard key="#/pick">
        <Broken />
      </CrashGuard>,
      {},
    );
    expect(getText(container, "⚠ Экран аварийно завершился")).toBeTruthy();
    expect(
      getText(
        container,
        "Введённые измерения автосохранены в черновике и будут восстановлены. Нажмите «Перезагрузить» и сообщите инженеру текст ошибки:",
      ),
    ).toBeTruthy();
    expect(container.querySelector("pre")?.textContent).toBe("x is <undefined>");
    expect(getButton(container, "Перезагрузить")).toBeTruthy();
    expect(log.mock.calls.some((c) => c[0] === "Аварийное завершение экрана:")).toBe(true);
    log.mockRestore();
  });

  it("shows the next route's screen again after a crash", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const { container } = await mount(<Routed />, {});
    expect(getText(container, "⚠ Экран аварийно завершился")).toBeTruthy();
    await click(getButton(container, "Журнал"));
    expect(getText(container, "Журнал открыт")).toBeTruthy();
    expect(container.textContent).not.toContain("аварийно");
    log.mockRestore();
  });
});
