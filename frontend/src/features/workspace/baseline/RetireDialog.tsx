import { useState } from "react";
import { retireBaseline, type Baseline } from "../../../api/baselines";
import { useApi } from "../../../api/context";
import { ErrorNote } from "../../../components/ErrorNote";
import { useModalAction } from "../../../components/use-modal-action";
import { baselineDate } from "../../../lib/limits";
import { MIN_REASON, T } from "./texts";

interface RetireDialogProps {
  baseline: Baseline;
  onClose: () => void;
  onRetired: () => void;
}

/** Retiring the baseline in force, with a reason. */
export function RetireDialog({ baseline, onClose, onRetired }: RetireDialogProps) {
  const api = useApi();
  const [reason, setReason] = useState("");
  const { dialog, busy, error, run } = useModalAction(onRetired);

  const confirm = () => run(() => retireBaseline(api, baseline.id, reason.trim()));

  return (
    <dialog ref={dialog} className="dialog" aria-labelledby="retire-title" onClose={onClose}>
      <h2 id="retire-title" className="dialog__title">
        {T.retireTitle}
      </h2>
      <p className="ws-baseline__text">{T.retireExplain(baselineDate(baseline.createdAt))}</p>
      <label className="ws-baseline__field">
        {T.retireReason}
        <textarea
          className="field__input ws-baseline__reason"
          rows={3}
          value={reason}
          onChange={(e) => setReason(e.target.value)}
        />
      </label>
      {error !== null && <ErrorNote message={error} />}
      <div className="dialog__actions">
        <button type="button" className="button" onClick={onClose}>
          {T.cancel}
        </button>
        <button
          type="button"
          className="button button--danger"
          disabled={busy || [...reason.trim()].length < MIN_REASON}
          onClick={() => void confirm()}
        >
          {busy ? T.busy : T.confirmRetire}
        </button>
      </div>
    </dialog>
  );
}
