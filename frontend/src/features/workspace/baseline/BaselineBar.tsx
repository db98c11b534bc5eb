import type { Baseline } from "../../../api/baselines";
import { baselineDate } from "../../../lib/limits";
// The dialogs use the shared inputs, whose styles come with the fields.
import "../../../components/fields.css";
import "./baseline.css";
import { T } from "./texts";

interface BaselineBarProps {
  active: Baseline | null;
  phaseI: boolean;
  onPhaseI: (on: boolean) => void;
  /** Engineers and administrators; controllers only see the baseline. */
  canChange: boolean;
  /** There is a result to fix the limits from. */
  canFix: boolean;
  onFix: () => void;
  onRetire: () => void;
}

/** The line of the fixed limits over the charts, with the controls of the baseline. */
export function BaselineBar({ active, phaseI, onPhaseI, canChange, canFix, onFix, onRetire }: BaselineBarProps) {
  if (active === null && !canChange) {
    return null;
  }
  return (
    <div className="ws-baseline">
      {active !== null && (
        <p className="ws-baseline__line">
          {T.fixedLine(baselineDate(active.createdAt), active.points, active.createdBy)}
        </p>
      )}
      {active !== null && (
        <label className="ws-baseline__toggle">
          <input type="checkbox" checked={phaseI} onChange={(e) => onPhaseI(e.target.checked)} />
          {T.showPhaseI}
        </label>
      )}
      {active !== null && phaseI && <p className="ws-baseline__note">{T.phaseIShown}</p>}
      {canChange && active === null && (
        <button type="button" className="button" disabled={!canFix} onClick={onFix}>
          {T.fix}
        </button>
      )}
      {canChange && active !== null && (
        <button type="button" className="button" onClick={onRetire}>
          {T.retire}
        </button>
      )}
    </div>
  );
}
