import { VERDICT_LOOK } from "../lib/verdict";
import type { Verdict } from "../api/msa";
import "./badges.css";

/** A gauge R&R verdict on its colour. */
export function VerdictBadge({ verdict }: { verdict: Verdict }) {
  const look = VERDICT_LOOK[verdict];
  return (
    <span className="badge" data-verdict={verdict} style={{ backgroundColor: look.fill, color: look.text }}>
      <span className="badge__main">{look.label}</span>
    </span>
  );
}
