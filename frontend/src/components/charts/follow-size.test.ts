import { afterEach, expect, test, vi } from "vitest";
import { followSize } from "./follow-size";

afterEach(() => {
  vi.unstubAllGlobals();
});

test("redraws on a change of the box's size only, not on the first report of the size it started with", () => {
  let report = () => {};
  const disconnect = vi.fn();
  vi.stubGlobal(
    "ResizeObserver",
    class {
      constructor(callback: () => void) {
        report = callback;
      }
      observe() {}
      disconnect = disconnect;
    },
  );
  const box = { clientWidth: 800, clientHeight: 440 } as HTMLElement;
  const chart = { resize: vi.fn() };
  const stop = followSize(box, chart);

  report(); // the starting size
  expect(chart.resize).not.toHaveBeenCalled();
  (box as { clientWidth: number }).clientWidth = 600;
  report();
  report(); // reported again without a change
  expect(chart.resize).toHaveBeenCalledTimes(1);
  stop();
  expect(disconnect).toHaveBeenCalled();
});
