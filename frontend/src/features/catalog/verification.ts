// The verification state of a measuring instrument, from the date its
// verification ends, counted in whole days from today's local date.

export type VerificationState = "unknown" | "expired" | "soon" | "valid";

export interface Verification {
  state: VerificationState;
  /** Whole days from today to the end date; null when the date is missing or invalid. */
  days: number | null;
}

export const VERIFICATION_LOOK: Readonly<Record<VerificationState, { shape: string; label: string }>> = {
  unknown: { shape: "—", label: "не задана" },
  expired: { shape: "■", label: "просрочена" },
  soon: { shape: "▲", label: "истекает" },
  valid: { shape: "●", label: "действительна" },
};

/** The days of a yyyy-mm-dd text since the epoch, or null when it is no real calendar date. */
function dayNumber(text: string): number | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text.trim());
  if (m === null) {
    return null;
  }
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const t = new Date(Date.UTC(y, mo - 1, d));
  if (t.getUTCFullYear() !== y || t.getUTCMonth() !== mo - 1 || t.getUTCDate() !== d) {
    return null;
  }
  return t.getTime() / 86_400_000;
}

/** Expired below 0 days left, "soon" up to 30, valid beyond. */
export function verification(until: string, today: Date = new Date()): Verification {
  const end = dayNumber(until);
  if (end === null) {
    return { state: "unknown", days: null };
  }
  const start = Date.UTC(today.getFullYear(), today.getMonth(), today.getDate()) / 86_400_000;
  const days = Math.round(end - start);
  return { state: days < 0 ? "expired" : days <= 30 ? "soon" : "valid", days };
}

/** The tooltip of the verification cell. */
export function verificationTooltip(v: Verification): string {
  if (v.days === null) {
    return "Дата окончания поверки не задана";
  }
  return v.days < 0 ? `Поверка просрочена на ${-v.days} дн.` : `До окончания поверки ${v.days} дн.`;
}
