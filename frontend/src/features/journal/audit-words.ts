// The audit trail in words: a record's changed fields as "поле: было → стало"
// and the result of the chain's verification.
import type { AuditVerification } from "../../api/audit";
import { formatShort, NO_VALUE } from "../../lib/numbers";
import { countOf, RECORDS } from "../../lib/plural";
import { localDateTime } from "./model";
import { FIELD_LABELS, T } from "./texts";

/** A moment as the server stores it (UTC, ISO 8601). */
const INSTANT = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d+)?)?Z$/;

/** A field's label; a field without one (a configuration path) as it is. */
export function fieldLabel(field: string): string {
  return Object.hasOwn(FIELD_LABELS, field) ? (FIELD_LABELS[field] ?? field) : field;
}

/**
 * A value as the trail shows it: numbers in Russian form, flags as да/нет, moments as local
 * dd.mm.yyyy hh:mm, lists joined, nothing as a dash.
 */
export function valueText(v: unknown): string {
  if (v === null || v === undefined || v === "") {
    return NO_VALUE;
  }
  if (typeof v === "number") {
    return formatShort(v);
  }
  if (typeof v === "boolean") {
    return v ? T.yes : T.no;
  }
  if (typeof v === "string") {
    return INSTANT.test(v) ? localDateTime(v) : v;
  }
  if (Array.isArray(v)) {
    return v.length === 0 ? NO_VALUE : v.map(valueText).join(", ");
  }
  return JSON.stringify(v);
}

/** Whether a change already shows this text as a field's new value (a voiding reason, say). */
export function changesShow(changes: Record<string, [unknown, unknown]> | null | undefined, text: string): boolean {
  return Object.values(changes ?? {}).some((pair) => Array.isArray(pair) && pair[1] === text);
}

/** One line "поле: было → стало" per changed field, in the record's order. */
export function changeLines(changes: Record<string, [unknown, unknown]> | null | undefined): string[] {
  if (changes === null || changes === undefined) {
    return [];
  }
  return Object.entries(changes).map(([field, pair]) => {
    const [was, now] = Array.isArray(pair) ? pair : [undefined, undefined];
    return `${fieldLabel(field)}: ${valueText(was)} → ${valueText(now)}`;
  });
}

/** "№ 5" or "№ 7–9". */
function rangeText([from, to]: [number, number]): string {
  return from === to ? `№ ${from}` : `№ ${from}–${to}`;
}

/** The verification's result as sentences. */
export function verificationText(v: AuditVerification): string {
  if (v.checked === 0 && v.firstBroken === null && v.gaps.length === 0) {
    return T.chainEmpty;
  }
  const parts: string[] = [];
  const checked = countOf(v.checked, RECORDS);
  if (v.firstBroken === null && v.gaps.length === 0) {
    parts.push(T.chainIntact(checked));
  } else {
    parts.push(T.chainBroken(checked));
    if (v.firstBroken !== null) {
      parts.push(T.chainFirstBroken(v.firstBroken));
    }
    if (v.gaps.length > 0) {
      parts.push(T.chainGaps(v.gaps.map(rangeText).join(", ")));
    }
  }
  return parts.join(" ");
}
