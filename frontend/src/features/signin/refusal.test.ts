import { describe, expect, it } from "vitest";
import { ApiError } from "../../api/client";
import { attemptsLeftText, lockText, readRefusal } from "./refusal";

const refused = (status: number, headers: Record<string, string>) =>
  new ApiError(status, "отказ", new Headers(headers));

describe("readRefusal", () => {
  it.each<[string, unknown, ReturnType<typeof readRefusal>]>([
    ["wrong PIN, 3 left", refused(401, { "X-Attempts-Left": "3" }), { kind: "wrong", left: 3 }],
    [
      "the wrong PIN that locks",
      refused(401, { "X-Attempts-Left": "0", "Retry-After": "30" }),
      { kind: "locked", seconds: 30 },
    ],
    ["locked, 18 s left", refused(429, { "Retry-After": "18" }), { kind: "locked", seconds: 18 }],
    ["locked, no header", refused(429, {}), { kind: "locked", seconds: 30 }],
    ["401 without the count (session ended)", refused(401, {}), null],
    ["garbled count", refused(401, { "X-Attempts-Left": "two" }), null],
    ["other refusal", refused(403, { "X-Attempts-Left": "2" }), null],
    ["not an answer", new Error("x"), null],
  ])("%s", (_, e, want) => {
    expect(readRefusal(e)).toEqual(want);
  });
});

describe("texts", () => {
  it("agree with the count", () => {
    expect(attemptsLeftText(1)).toMatch(/^Осталась 1 попытка /);
    expect(attemptsLeftText(2)).toMatch(/^Осталось 2 попытки /);
    expect(attemptsLeftText(4)).toMatch(/^Осталось 4 попытки /);
    expect(lockText(18)).toBe("Вход заблокирован — снова можно через 18 с.");
  });
});
