// Calendar dates as the protocol forms write them.

const two = (n: number) => String(n).padStart(2, "0");

/** Today (local) as dd.mm.yyyy. */
export function todayText(now = new Date()): string {
  return `${two(now.getDate())}.${two(now.getMonth() + 1)}.${now.getFullYear()}`;
}
