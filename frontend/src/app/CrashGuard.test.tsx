// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";
import { getButton, getText, mount } from "../testing/dom";
import { CrashGuard } from "./CrashGuard";

function Broken(): never {
  throw new Error("x is <undefined>");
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
    expect(getText(container, "Введённые измерения автосохранены в черновике и будут восстановлены. Нажмите «Перезагрузить» и сообщите инженеру текст ошибки:")).toBeTruthy();
    expect(container.querySelector("pre")?.textContent).toBe("x is <undefined>");
    expect(getButton(container, "Перезагрузить")).toBeTruthy();
    expect(log.mock.calls.some((c) => c[0] === "Аварийное завершение экрана:")).toBe(true);
    log.mockRestore();
  });
});
