// Presentation of gauge R&R verdicts.
import type { Verdict } from "../api/msa";

export interface VerdictLook {
  label: string;
  fill: string;
  text: string;
}

export const VERDICT_LOOK: Readonly<Record<Verdict, VerdictLook>> = {
  acceptable: { label: "ГОДНО (< 10 %)", fill: "#1F7A45", text: "#FFFFFF" },
  conditional: { label: "УСЛОВНО ПРИГОДНО (10–30 %)", fill: "#E0982E", text: "#1A1A1A" },
  unacceptable: { label: "НЕГОДНО (> 30 %)", fill: "#C0392B", text: "#FFFFFF" },
};

export function isVerdict(code: string): code is Verdict {
  return Object.hasOwn(VERDICT_LOOK, code);
}
