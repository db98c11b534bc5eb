import { VERDICT_LOOK } from "../lib/verdict";
import type { Verdict } from "../api/msa";
import "./badges.css";

/** A gauge R&R verdict on its colour; `label` replaces the verdict's text (a short form in lists). */
export function VerdictBadge({ verdict, label }: { verdict: Verdict; label?: string }) {
  const look = VERDICT_LOOK[verdict];
  return (
    <span className="badge" data-verdict={verdict} style={{ backgroundColor: look.fill, color: look.text }}>
      <span className="badge__main">{label ?? look.label}</span>
    </span>
  );
}
