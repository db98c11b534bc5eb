import { ErrorNote } from "../../components/ErrorNote";
import { NO_VALUE } from "../../lib/numbers";
import type { ProtocolForm } from "./protocol-snapshot";
import { T } from "./texts";
import type { ProtocolBusy } from "./use-protocol";

interface ProtocolPanelProps {
  form: ProtocolForm;
  batchNo: string;
  workshops: readonly string[];
  operator: string;
  product: string;
  drawingNo: string;
  canExport: boolean;
  busy: ProtocolBusy;
  /** The journal's number when the shown content is saved. */
  savedNo: string | null;
  /** The failure of the last action, shown beside the buttons. */
  error: string;
  onForm: (f: ProtocolForm) => void;
  onBatch: (batchNo: string) => void;
  onNumber: () => void;
  onSave: () => void;
  onPdf: () => void;
  onXlsx: () => void;
  onNewBatch: () => void;
}

export function ProtocolPanel(p: ProtocolPanelProps) {
  const disabled = !p.canExport || p.busy !== null;
  return (
    <section className="ws-panel ws-protocol" aria-label={T.protocol}>
      <h3 className="ws-subhead">{T.protocol}</h3>
      <div className="ws-protocol__fields">
        <label>
          {T.protocolNo}
          <span className="ws-protocol__no">
            <input
              className="ws-input"
              value={p.form.protocolNo}
              onChange={(e) => p.onForm({ ...p.form, protocolNo: e.target.value })}
            />
            <button type="button" className="button" title={T.drawNumber} onClick={p.onNumber}>
              №
            </button>
          </span>
        </label>
        <label>
          {T.date}
          <input
            className="ws-input"
            value={p.form.date}
            onChange={(e) => p.onForm({ ...p.form, date: e.target.value })}
          />
        </label>
        <label>
          {T.batchNo}
          <input className="ws-input" value={p.batchNo} onChange={(e) => p.onBatch(e.target.value)} />
        </label>
        <label>
          {T.workshop}
          <input
            className="ws-input"
            list="ws-workshops"
            value={p.form.workshop}
            onChange={(e) => p.onForm({ ...p.form, workshop: e.target.value })}
          />
          <datalist id="ws-workshops">
            {p.workshops.map((w) => (
              <option key={w} value={w} />
            ))}
          </datalist>
        </label>
      </div>
      <p className="ws-protocol__line">
        {T.passportLine(p.operator, p.product, p.drawingNo !== "" ? p.drawingNo : NO_VALUE)}
      </p>
      <div className="ws-protocol__actions">
        <button
          type="button"
          className="button button--primary"
          title={T.saveTitle}
          disabled={disabled || p.savedNo !== null}
          onClick={p.onSave}
        >
          {p.busy === "save" ? T.busy : T.save}
        </button>
        <button
          type="button"
          className="button button--primary"
          title={T.pdfTitle}
          disabled={disabled}
          onClick={p.onPdf}
        >
          {p.busy === "pdf" ? T.busy : T.pdf}
        </button>
        <button
          type="button"
          className="button button--primary"
          title={T.xlsxTitle}
          disabled={disabled}
          onClick={p.onXlsx}
        >
          {p.busy === "xlsx" ? T.busy : T.xlsx}
        </button>
      </div>
      {p.savedNo !== null && (
        <div className="ws-protocol__saved" aria-live="polite">
          <span className="ws-protocol__saved-no">{T.protocolSaved(p.savedNo)}</span>
          <button type="button" className="button" disabled={p.busy !== null} onClick={p.onPdf}>
            {T.print}
          </button>
          <button type="button" className="button" disabled={p.busy !== null} onClick={p.onXlsx}>
            {T.xlsxShort}
          </button>
          <button type="button" className="button" title={T.newBatchTitle} onClick={p.onNewBatch}>
            {T.newBatch}
          </button>
        </div>
      )}
      {p.error !== "" && <ErrorNote message={p.error} />}
    </section>
  );
}
