// The journal's pure pieces: date filters, cell texts, shares, the summary's
// file name and the void marks of copies.
import type { ProtocolKind, ProtocolSummary, ProtocolSummaryReport } from "../../api/protocols";
import type { AuditEntry } from "../../api/audit";
import type { Verdict } from "../../api/msa";
import { formatNumber, NO_VALUE } from "../../lib/numbers";
import type { VoidMark } from "../../lib/snapshot";
import { isStatusLevel } from "../../lib/status";
import type { StatusLevel } from "../../api/compute";
import { VERDICT_LOOK, isVerdict } from "../../lib/verdict";
import { ACTION_LABELS, ENTITY_LABELS, SIGN_IN_ENTITY, SIGN_IN_OBJECT, UNKNOWN_ACTOR } from "./texts";

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

/** A UTC instant as the program writes it: 2024-05-31T21:00:00Z. */
export function utcText(d: Date): string {
  return `${d.toISOString().slice(0, 19)}Z`;
}

function localInstant(day: string, h: number, m: number, s: number): string | undefined {
  const match = DAY.exec(day.trim());
  if (match === null) {
    return undefined;
  }
  const [y, mo, d] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(y, mo - 1, d, h, m, s);
  // new Date rolls 2024-02-31 over into March: such a day is unreadable.
  if (Number.isNaN(date.getTime()) || date.getFullYear() !== y || date.getMonth() !== mo - 1 || date.getDate() !== d) {
    return undefined;
  }
  return utcText(date);
}

/** A from-date (yyyy-mm-dd) as the UTC text of its local midnight; undefined when unreadable. */
export function fromInstant(day: string): string | undefined {
  return localInstant(day, 0, 0, 0);
}

/** A to-date (yyyy-mm-dd) as the UTC text of its local 23:59:59; undefined when unreadable. */
export function toInstant(day: string): string | undefined {
  return localInstant(day, 23, 59, 59);
}

const two = (n: number) => String(n).padStart(2, "0");

/** A UTC time in local form, dd.mm.yyyy HH:MM; an unreadable text as it is. */
export function localDateTime(utc: string): string {
  const d = new Date(utc);
  if (utc.trim() === "" || Number.isNaN(d.getTime())) {
    return utc;
  }
  return `${two(d.getDate())}.${two(d.getMonth() + 1)}.${d.getFullYear()} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

/** A calendar day yyyy-mm-dd as dd.mm.yyyy; another text as it is. */
export function dayText(day: string): string {
  const m = DAY.exec(day.trim());
  return m === null ? day : `${m[3]}.${m[2]}.${m[1]}`;
}

/** What the status column shows: a process status badge ("" for "Без допуска"), or a text. */
export type StatusCell = { level: StatusLevel | "" } | { text: string; verdict?: Verdict };

/**
 * The status cell: a badge for a process status, the neutral "Без допуска"
 * badge for an SPC protocol without a status (no tolerance, nothing graded),
 * "GRR · <first word of the verdict>" for "grr-…" (on the verdict's colour
 * when the verdict is known).
 */
export function statusCell(status: string, kind: ProtocolKind): StatusCell {
  if (isStatusLevel(status)) {
    return { level: status };
  }
  if (status === "" && kind === "SPC") {
    return { level: "" };
  }
  if (status.startsWith("grr-")) {
    const code = status.slice(4);
    if (!isVerdict(code)) {
      return { text: `GRR · ${code}` };
    }
    return { text: `GRR · ${VERDICT_LOOK[code].label.split(" ")[0]}`, verdict: code };
  }
  return { text: status === "" ? NO_VALUE : status };
}

/** A share of the status counts: count × 100 / sum with 1 decimal and " %", "—" when the sum is 0. */
export function shareText(count: number, sum: number): string {
  if (!(sum > 0)) {
    return NO_VALUE;
  }
  return `${formatNumber((count * 100) / sum, 1)} %`;
}

/** "Сводка", the from- and to-date joined by "_" (blank parts left out), unsafe characters as "_", ".xlsx". */
export function summaryFileName(from: string, to: string): string {
  const name = ["Сводка", from, to].filter((p) => p.trim() !== "").join("_");
  return `${name.replace(/[\s=:@$&+;,"'/\\]/g, "_")}.xlsx`;
}

export function isVoided(p: Pick<ProtocolSummary, "voidedAt">): boolean {
  return p.voidedAt.trim() !== "";
}

/** The void marks every copy of a voided protocol carries (the time in local form); none while in force. */
export function voidMark(p: Pick<ProtocolSummary, "voidedAt" | "voidedBy" | "voidReason">): VoidMark | undefined {
  if (!isVoided(p)) {
    return undefined;
  }
  return { voidedAt: localDateTime(p.voidedAt), voidedBy: p.voidedBy, voidReason: p.voidReason };
}

export const orDash = (text: string | null | undefined) => (text == null || text.trim() === "" ? NO_VALUE : text);

/** The tooltip of a voided row. */
export function voidTipParts(
  p: Pick<ProtocolSummary, "voidedAt" | "voidedBy" | "voidReason">,
): [string, string, string] {
  return [localDateTime(p.voidedAt), p.voidedBy, orDash(p.voidReason)];
}

/** The four status counts summed: the base of the shares. */
export function statusSum(r: ProtocolSummaryReport): number {
  const s = r.byStatus;
  return s.excellent + s.acceptable + s.warning + s.critical;
}

/**
 * SPC protocols in force without a grade ("Без допуска"): every SPC
 * protocol has one of the four statuses or none, so they are the SPC count
 * less the four.
 */
export function ungradedCount(r: ProtocolSummaryReport): number {
  return Math.max(0, r.byKind.SPC - statusSum(r));
}

export function entityLabel(entity: string): string {
  return ENTITY_LABELS.find(([code]) => code === entity)?.[1] ?? entity;
}

export function actionLabel(action: string): string {
  return ACTION_LABELS[action] ?? action;
}

/** "<entity label> №<id>", without the number when the id is 0; a sign-in names its user. */
export function objectText(entity: string, id: number): string {
  const label = entity === SIGN_IN_ENTITY ? SIGN_IN_OBJECT : entityLabel(entity);
  return id === 0 ? label : `${label} №${id}`;
}

/** Who acted; a failed sign-in without a name is by someone unknown. */
export function actorText(e: Pick<AuditEntry, "actor" | "action">): string {
  if (e.actor.trim() !== "") {
    return e.actor;
  }
  return e.action === "login-fail" ? UNKNOWN_ACTOR : NO_VALUE;
}

/** Whether the trimmed reason is long enough, counted in characters (not UTF-16 units). */
export function reasonAccepted(reason: string, min: number): boolean {
  return [...reason.trim()].length >= min;
}
