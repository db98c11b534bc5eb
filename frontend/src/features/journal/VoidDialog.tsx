import { useState } from "react";
import { useApi } from "../../api/context";
import { voidProtocol } from "../../api/protocols";
import { ErrorNote } from "../../components/ErrorNote";
import { useModalAction } from "../../components/use-modal-action";
import { reasonAccepted } from "./model";
import { MIN_VOID_REASON, T } from "./texts";

interface VoidDialogProps {
  id: number;
  protocolNo: string;
  onClose: () => void;
  onVoided: () => void;
}

/**
 * Voiding with a reason. A refused voiding leaves the protocol as it was;
 * the dialog stays open with the program's answer and the typed reason.
 */
export function VoidDialog({ id, protocolNo, onClose, onVoided }: VoidDialogProps) {
  const api = useApi();
  const [reason, setReason] = useState("");
  const { dialog, busy, error, run } = useModalAction(onVoided);

  const confirm = () => run(() => voidProtocol(api, id, reason.trim()));

  return (
    <dialog ref={dialog} className="dialog" aria-labelledby="void-title" onClose={onClose}>
      <h2 id="void-title" className="dialog__title">
        {T.voidTitle(protocolNo)}
      </h2>
      <p className="jr-dialog-text">{T.voidExplain}</p>
      <label className="jr-field">
        {T.voidReasonLabel(MIN_VOID_REASON)}
        <textarea
          className="jr-input jr-textarea"
          rows={3}
          placeholder={T.voidReasonPlaceholder}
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
          disabled={busy || !reasonAccepted(reason, MIN_VOID_REASON)}
          onClick={() => void confirm()}
        >
          {busy ? T.busy : T.voidButton}
        </button>
      </div>
    </dialog>
  );
}
