import { VERDICT_LOOK, type Verdict } from "../lib/verdict";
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
