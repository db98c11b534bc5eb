// What a refused sign-in tells the terminal: the tries left before the lock,
// or how long the lock lasts.
import { ApiError } from "../../api/client";
import { pluralForm } from "../../lib/plural";

export type Refusal = { kind: "wrong"; left: number } | { kind: "locked"; seconds: number };

function wholeHeader(headers: Headers, name: string): number | null {
  const raw = headers.get(name);
  if (raw === null || !/^\d+$/.test(raw.trim())) {
    return null;
  }
  return Number(raw.trim());
}

/** Reads a 401 of a wrong secret or a 429 of the throttle; null for anything else. */
export function readRefusal(e: unknown): Refusal | null {
  if (!(e instanceof ApiError)) {
    return null;
  }
  const left = e.status === 401 ? wholeHeader(e.headers, "X-Attempts-Left") : null;
  const wait = wholeHeader(e.headers, "Retry-After");
  if (e.status === 429 || left === 0) {
    // The lock lasts 30 seconds when the program does not say.
    return { kind: "locked", seconds: Math.max(1, wait ?? 30) };
  }
  return left === null ? null : { kind: "wrong", left };
}

/** "Осталось 2 попытки", "Осталась 1 попытка" before the lock. */
export function attemptsLeftText(left: number): string {
  const verb = pluralForm(left, ["Осталась", "Осталось", "Осталось"]);
  return `${verb} ${left} ${pluralForm(left, ["попытка", "попытки", "попыток"])} — после этого вход заблокируется на 30 секунд.`;
}

/** The countdown of a lock. */
export function lockText(seconds: number): string {
  return `Вход заблокирован — снова можно через ${seconds} с.`;
}
