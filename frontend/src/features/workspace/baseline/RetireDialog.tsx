import { useEffect, useRef, useState } from "react";
import { retireBaseline, type Baseline } from "../../../api/baselines";
import { errorMessage } from "../../../api/client";
import { useApi } from "../../../api/context";
import { ErrorNote } from "../../../components/ErrorNote";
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
  const dialog = useRef<HTMLDialogElement>(null);
  const [reason, setReason] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    const d = dialog.current;
    if (d !== null && !d.open) {
      d.showModal?.();
    }
  }, []);

  async function confirm() {
    setBusy(true);
    setError(null);
    try {
      await retireBaseline(api, baseline.id, reason.trim());
      onRetired();
    } catch (e) {
      setError(errorMessage(e));
      setBusy(false);
    }
  }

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
