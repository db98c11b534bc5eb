import { NO_VALUE } from "../../lib/numbers";
import type { ProtocolForm } from "./protocol-snapshot";
import { T } from "./texts";

interface ProtocolPanelProps {
  form: ProtocolForm;
  batchNo: string;
  workshops: readonly string[];
  operator: string;
  product: string;
  drawingNo: string;
  canExport: boolean;
  busy: "pdf" | "xlsx" | null;
  onForm: (f: ProtocolForm) => void;
  onBatch: (batchNo: string) => void;
  onNumber: () => void;
  onPdf: () => void;
  onXlsx: () => void;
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
    </section>
  );
}
