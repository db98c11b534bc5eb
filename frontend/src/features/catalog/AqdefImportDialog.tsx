import { useEffect, useRef, useState } from "react";
import {
  AQDEF_MAX_BYTES,
  applyAqdef,
  previewAqdef,
  type AqdefApplied,
  type AqdefItem,
  type AqdefPreview,
  type AqdefValue,
} from "../../api/aqdef";
import { errorMessage } from "../../api/client";
import { useApi } from "../../api/context";
import { ErrorNote } from "../../components/ErrorNote";
import { NO_VALUE } from "../../lib/numbers";
import { IMPORT } from "./texts";

interface AqdefImportDialogProps {
  operationId: number;
  operationName: string;
  onClose: () => void;
  /** After a successful application (the catalogue changed). */
  onApplied: (answer: AqdefApplied) => void;
}

/**
 * Import of a measuring-machine file into an operation: the file is read
 * on the server into a preview; nothing changes until "Применить".
 */
export function AqdefImportDialog({ operationId, operationName, onClose, onApplied }: AqdefImportDialogProps) {
  const api = useApi();
  const dialog = useRef<HTMLDialogElement>(null);
  const [files, setFiles] = useState<File[]>([]);
  const [preview, setPreview] = useState<AqdefPreview | null>(null);
  const [busy, setBusy] = useState<"reading" | "applying" | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    const d = dialog.current;
    if (d !== null && !d.open) {
      d.showModal?.();
    }
  }, []);

  function choose(list: FileList | null) {
    setFiles(list === null ? [] : [...list]);
    setPreview(null);
    setError(null);
  }

  async function read() {
    if (files.length === 0) {
      setError(IMPORT.noFiles);
      return;
    }
    if (files.some((f) => f.size > AQDEF_MAX_BYTES)) {
      setError(IMPORT.tooLarge);
      return;
    }
    setBusy("reading");
    setError(null);
    try {
      setPreview(await previewAqdef(api, operationId, files));
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setBusy(null);
    }
  }

  async function apply() {
    if (preview === null) {
      return;
    }
    setBusy("applying");
    setError(null);
    try {
      onApplied(await applyAqdef(api, preview.previewId));
    } catch (e) {
      setError(errorMessage(e));
      setBusy(null);
    }
  }

  return (
    <dialog ref={dialog} className="dialog aqdef-dialog" aria-labelledby="aqdef-title" onClose={onClose}>
      <h2 id="aqdef-title" className="dialog__title">
        {IMPORT.title(operationName)}
      </h2>
      <label className="field">
        <span className="field__label">{IMPORT.files}</span>
        <input
          type="file"
          className="field__input"
          accept=".dfq,.dfd,.dfx"
          multiple
          onChange={(e) => choose(e.target.files)}
        />
      </label>
      {preview !== null && <PreviewView preview={preview} />}
      {error !== null && <ErrorNote message={error} />}
      <div className="dialog__actions">
        <button type="button" className="button" onClick={onClose}>
          {IMPORT.cancel}
        </button>
        <button type="button" className="button" disabled={busy !== null} onClick={() => void read()}>
          {busy === "reading" ? IMPORT.reading : IMPORT.preview}
        </button>
        <button
          type="button"
          className="button button--primary"
          disabled={busy !== null || preview === null}
          onClick={() => void apply()}
        >
          {busy === "applying" ? IMPORT.applying : IMPORT.apply}
        </button>
      </div>
    </dialog>
  );
}

function PreviewView({ preview: p }: { preview: AqdefPreview }) {
  return (
    <div className="aqdef-preview">
      <p className="hint-note">{IMPORT.source(p.files.join(", "), p.encoding)}</p>
      <p className="hint-note">{IMPORT.part(p.part.number ?? NO_VALUE, p.part.name ?? NO_VALUE, p.product.name)}</p>
      {p.notes.map((n) => (
        <p key={n} className="hint-note">
          {n}
        </p>
      ))}
      <table className="cat-table aqdef-table">
        <thead>
          <tr>
            {IMPORT.columns.map((c) => (
              <th key={c} scope="col">
                {c}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {p.characteristics.map((item, i) => (
            <ItemRow key={`${item.number ?? ""}:${i}`} item={item} />
          ))}
        </tbody>
      </table>
      <p className="hint-note">{p.notKept}</p>
    </div>
  );
}

function ItemRow({ item }: { item: AqdefItem }) {
  return (
    <tr data-status={item.status}>
      <td>{item.number ?? NO_VALUE}</td>
      <td>
        {item.passport.name}
        <ValuesDetails item={item} />
      </td>
      <td>{IMPORT.statuses[item.status]}</td>
      <td>{item.changes !== "" ? item.changes : NO_VALUE}</td>
      <td className="num">
        {item.values.length}
        {item.draftCells > 0 && <div className="hint-note">{IMPORT.draftAfter(item.draftCells)}</div>}
        {item.skipped > 0 && <div className="hint-note">{IMPORT.skipped(item.skipped)}</div>}
      </td>
      <td className="num">{item.excluded.length}</td>
      <td>{item.batchNo !== "" ? item.batchNo : NO_VALUE}</td>
    </tr>
  );
}

/** The values with what the file says about each, folded (there may be thousands). */
function ValuesDetails({ item }: { item: AqdefItem }) {
  if (item.values.length === 0 && item.excluded.length === 0) {
    return null;
  }
  return (
    <details className="aqdef-values">
      <summary>{IMPORT.valuesSummary}</summary>
      <ValueTable values={item.values} />
      {item.excluded.length > 0 && (
        <>
          <p className="hint-note">{IMPORT.excludedTitle}</p>
          <ValueTable values={item.excluded} />
        </>
      )}
    </details>
  );
}

/** Rows drawn per list: the rest is counted, not drawn. */
const SHOWN_VALUES = 200;

function ValueTable({ values }: { values: readonly AqdefValue[] }) {
  const text = (s: string) => (s !== "" ? s : NO_VALUE);
  const more = values.length - SHOWN_VALUES;
  return (
    <table className="aqdef-values__table">
      <thead>
        <tr>
          {IMPORT.valueColumns.map((c) => (
            <th key={c} scope="col">
              {c}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {values.slice(0, SHOWN_VALUES).map((v, i) => (
          <tr key={i}>
            <td className="num">{v.value}</td>
            <td>{text(v.date)}</td>
            <td>{text(v.operator)}</td>
            <td>{text(v.gauge)}</td>
            <td>{text(v.batch)}</td>
          </tr>
        ))}
        {more > 0 && (
          <tr>
            <td colSpan={IMPORT.valueColumns.length}>{IMPORT.more(more)}</td>
          </tr>
        )}
      </tbody>
    </table>
  );
}
