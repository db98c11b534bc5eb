// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { PRINT_DELAY_MS, openPrint } from "./index";

const HTML =
  '<!doctype html><html><head><title>Протокол 1</title></head><body><button id="kv-print">Печать / Сохранить PDF</button><button id="kv-close">Закрыть</button></body></html>';

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("openPrint", () => {
  it("reports a blocked window", () => {
    vi.spyOn(window, "open").mockReturnValue(null);
    expect(openPrint(HTML)).toBe(false);
  });

  it("writes the page, wires its toolbar and opens the print dialog 250 ms after loading", async () => {
    vi.useFakeTimers();
    const frame = document.createElement("iframe");
    document.body.append(frame);
    const w = frame.contentWindow as Window;
    const print = vi.fn();
    const close = vi.fn();
    w.print = print;
    w.close = close;
    vi.spyOn(window, "open").mockReturnValue(w);

    expect(openPrint(HTML)).toBe(true);
    expect(w.document.title).toBe("Протокол 1");
    w.dispatchEvent(new Event("load"));
    await vi.advanceTimersByTimeAsync(PRINT_DELAY_MS - 1);
    expect(print).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(print).toHaveBeenCalledTimes(1);

    w.document.getElementById("kv-print")?.click();
    expect(print).toHaveBeenCalledTimes(2);
    w.document.getElementById("kv-close")?.click();
    expect(close).toHaveBeenCalledTimes(1);
  });
});
