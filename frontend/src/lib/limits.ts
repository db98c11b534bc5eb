// Where a protocol's control limits came from: fixed by a baseline (Phase
// II) or calculated from the protocol's own data (Phase I), as the printed
// protocol and the journal say it.
import type { Baseline } from "../api/baselines";

/** The date of a baseline's creation (UTC text) as the user reads it: dd.mm.yyyy. */
export function baselineDate(createdAt: string): string {
  const d = new Date(createdAt);
  return Number.isNaN(d.getTime()) ? createdAt.slice(0, 10) : d.toLocaleDateString("ru-RU");
}

/** "границы зафиксированы по базе от <date>", or "границы рассчитаны по этим данным". */
export function limitsOrigin(s: { phase?: string; baseline?: Pick<Baseline, "createdAt"> | null }): string {
  if (s.phase === "II" && s.baseline !== undefined && s.baseline !== null) {
    return `границы зафиксированы по базе от ${baselineDate(s.baseline.createdAt)}`;
  }
  return "границы рассчитаны по этим данным";
}
