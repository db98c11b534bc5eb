// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { mount } from "../../testing/dom";
import { UNDO_MS, useUndoOffer, type UndoOffers } from "./use-undo-offer";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

test("an action is final when its time runs out or the next one comes; an undone one never is", async () => {
  let offers: UndoOffers | null = null;
  function Probe() {
    offers = useUndoOffer();
    return <p>{offers.offer?.text ?? ""}</p>;
  }
  const { container } = await mount(<Probe />, {});
  const log: string[] = [];
  const offer = (name: string) => ({
    place: "events" as const,
    text: name,
    undo: () => log.push(`undo ${name}`),
    commit: () => log.push(`commit ${name}`),
  });
  const get = () => offers as unknown as UndoOffers;

  act(() => get().show(offer("a")));
  act(() => get().show(offer("b"))); // a is final now
  expect(log).toEqual(["commit a"]);
  act(() => get().take());
  expect(log).toEqual(["commit a", "undo b"]);
  expect(container.textContent).toBe("");

  act(() => get().show(offer("c")));
  act(() => vi.advanceTimersByTime(UNDO_MS - 1));
  expect(container.textContent).toBe("c");
  act(() => vi.advanceTimersByTime(1));
  expect(log).toEqual(["commit a", "undo b", "commit c"]);
  expect(container.textContent).toBe("");
});
