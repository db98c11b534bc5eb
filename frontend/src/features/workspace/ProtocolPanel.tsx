import { NO_VALUE } from "../../lib/numbers";

export interface ProtocolForm {
  protocolNo: string;
  date: string;
  workshop: string;
}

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

/** Today as dd.mm.yyyy. */
export function today(d = new Date()): string {
  const p = (n: number) => String(n).padStart(2, "0");
  return `${p(d.getDate())}.${p(d.getMonth() + 1)}.${d.getFullYear()}`;
}

export function ProtocolPanel(p: ProtocolPanelProps) {
  const disabled = !p.canExport || p.busy !== null;
  return (
    <section className="ws-panel ws-protocol" aria-label="Протокол">
      <h3 className="ws-subhead">Протокол</h3>
      <div className="ws-protocol__fields">
        <label>
          № протокола
          <span className="ws-protocol__no">
            <input
              className="ws-input"
              value={p.form.protocolNo}
              onChange={(e) => p.onForm({ ...p.form, protocolNo: e.target.value })}
            />
            <button type="button" className="button" title="Сгенерировать номер по шаблону" onClick={p.onNumber}>
              №
            </button>
          </span>
        </label>
        <label>
          Дата
          <input
            className="ws-input"
            value={p.form.date}
            onChange={(e) => p.onForm({ ...p.form, date: e.target.value })}
          />
        </label>
        <label>
          Партия №
          <input className="ws-input" value={p.batchNo} onChange={(e) => p.onBatch(e.target.value)} />
        </label>
        <label>
          Цех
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
        Контролёр: {p.operator} · Изделие: {p.product} · Чертёж: {p.drawingNo !== "" ? p.drawingNo : NO_VALUE}
      </p>
      <div className="ws-protocol__actions">
        <button
          type="button"
          className="button button--primary"
          title="Сохранить в журнал и распечатать PDF"
          disabled={disabled}
          onClick={p.onPdf}
        >
          {p.busy === "pdf" ? "…" : "Экспорт PDF"}
        </button>
        <button
          type="button"
          className="button button--primary"
          title="Сохранить в журнал и скачать XLSX"
          disabled={disabled}
          onClick={p.onXlsx}
        >
          {p.busy === "xlsx" ? "…" : "Экспорт XLSX"}
        </button>
      </div>
    </section>
  );
}
