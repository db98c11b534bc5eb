import { useState } from "react";
import { createBaseline } from "../../../api/baselines";
import { useApi } from "../../../api/context";
import { ErrorNote } from "../../../components/ErrorNote";
import { useModalAction } from "../../../components/use-modal-action";
import { planBaseline, type ChartData, type ExcludedRow } from "./model";
import { ADVISED_POINTS, T } from "./texts";

interface FixDialogProps {
  characteristicId: number;
  data: ChartData;
  onClose: () => void;
  onFixed: () => void;
}

/**
 * Fixing the limits: the stretch of points, the excluded points with their
 * reasons and the reason. A refusal leaves everything typed in place with
 * the program's answer.
 */
export function FixDialog({ characteristicId, data, onClose, onFixed }: FixDialogProps) {
  const api = useApi();
  const [from, setFrom] = useState("1");
  const [to, setTo] = useState(String(data.points));
  const [rows, setRows] = useState<ExcludedRow[]>([]);
  const [reason, setReason] = useState("");
  const { dialog, busy, error, run } = useModalAction(onFixed);

  const plan = planBaseline(data, from, to, rows, reason);
  const setRow = (i: number, row: ExcludedRow) => setRows((rs) => rs.map((r, k) => (k === i ? row : r)));

  async function confirm() {
    const request = plan.request;
    if (request !== null) {
      await run(() => createBaseline(api, characteristicId, request));
    }
  }

  return (
    <dialog ref={dialog} className="dialog" aria-labelledby="fix-title" onClose={onClose}>
      <h2 id="fix-title" className="dialog__title">
        {T.fixTitle}
      </h2>
      <p className="ws-baseline__text">{T.fixExplain}</p>
      <div className="ws-baseline__range">
        <label className="ws-baseline__field">
          {T.from}
          <input className="field__input" inputMode="numeric" value={from} onChange={(e) => setFrom(e.target.value)} />
        </label>
        <label className="ws-baseline__field">
          {T.to}
          <input className="field__input" inputMode="numeric" value={to} onChange={(e) => setTo(e.target.value)} />
        </label>
      </div>
      <fieldset className="ws-baseline__excluded">
        <legend>{T.excludedHead}</legend>
        {rows.length === 0 && <p className="ws-baseline__text">{T.excludedNone}</p>}
        {rows.map((row, i) => (
          <div key={i} className="ws-baseline__row">
            <input
              className="field__input ws-baseline__point"
              inputMode="numeric"
              aria-label={T.excludedPoint}
              placeholder={T.excludedPoint}
              value={row.point}
              onChange={(e) => setRow(i, { ...row, point: e.target.value })}
            />
            <input
              className="field__input"
              aria-label={T.excludedReason}
              placeholder={T.excludedReason}
              value={row.reason}
              onChange={(e) => setRow(i, { ...row, reason: e.target.value })}
            />
            <button type="button" className="button" onClick={() => setRows((rs) => rs.filter((_, k) => k !== i))}>
              {T.removeExcluded}
            </button>
          </div>
        ))}
        <button type="button" className="button" onClick={() => setRows((rs) => [...rs, { point: "", reason: "" }])}>
          {T.addExcluded}
        </button>
      </fieldset>
      <label className="ws-baseline__field">
        {T.reason}
        <textarea
          className="field__input ws-baseline__reason"
          rows={3}
          placeholder={T.reasonPlaceholder}
          value={reason}
          onChange={(e) => setReason(e.target.value)}
        />
      </label>
      {plan.problems.map((p) => (
        <p key={p} className="field__warning">
          ⚠ {p}
        </p>
      ))}
      {plan.used > 0 && <p className="ws-baseline__text">{T.used(plan.used)}</p>}
      {plan.used > 0 && plan.used < ADVISED_POINTS && (
        <p className="ws-baseline__warning" role="note">
          ⚠ {T.fewPoints(plan.used)}
        </p>
      )}
      {error !== null && <ErrorNote message={error} />}
      <div className="dialog__actions">
        <button type="button" className="button" onClick={onClose}>
          {T.cancel}
        </button>
        <button
          type="button"
          className="button button--primary"
          disabled={busy || plan.request === null}
          onClick={() => void confirm()}
        >
          {busy ? T.busy : T.confirmFix}
        </button>
      </div>
    </dialog>
  );
}
