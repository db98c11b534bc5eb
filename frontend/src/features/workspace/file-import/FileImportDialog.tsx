import { useEffect, useRef } from "react";
import { ErrorNote } from "../../../components/ErrorNote";
import type { Separator } from "../../../lib/table-import/delimited";
import type { ColumnChoice } from "../../../lib/table-import/extract";
import type { DecimalMark, Thousands } from "../../../lib/table-import/number-format";
import type { FileImport, Preview } from "./use-file-import";
import { FT } from "./texts";

/** Records shown in the preview. */
const PREVIEW_ROWS = 8;
/** Records looked at for the number of columns. */
const WIDTH_SAMPLE = 200;

interface DialogProps {
  importer: FileImport;
  /** The grid's column headers ("значение", "x1", "объём nᵢ", …). */
  headers: string[];
  /** A subgroup grid: one column may be cut into subgroups. */
  canCut: boolean;
}

/** The preview of a table file: how it is written, which columns become the grid's, append or replace. */
export function FileImportDialog({ importer, headers, canCut }: DialogProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  const { state } = importer;
  useEffect(() => {
    const d = dialog.current;
    if (d !== null && !d.open) d.showModal?.();
  }, []);
  return (
    <dialog
      ref={dialog}
      className="dialog fi-dialog"
      aria-labelledby="fi-title"
      onClose={importer.close}
      onCancel={(e) => {
        e.preventDefault();
        importer.close();
      }}
    >
      <h2 id="fi-title" className="dialog__title">
        {FT.title}
      </h2>
      {state.phase === "reading" && <p role="status">{FT.reading(state.name)}</p>}
      {state.phase === "failed" && <ErrorNote message={state.message} />}
      {state.phase === "preview" && (
        <PreviewBody importer={importer} preview={state} headers={headers} canCut={canCut} />
      )}
      <div className="dialog__actions">
        <button type="button" className="button" onClick={importer.close}>
          {state.phase === "failed" ? FT.close : FT.cancel}
        </button>
        {state.phase === "preview" && (
          <button
            type="button"
            className="button button--primary"
            disabled={importer.refusal !== null}
            onClick={importer.confirm}
          >
            {FT.confirm}
          </button>
        )}
      </div>
    </dialog>
  );
}

function PreviewBody({
  importer,
  preview,
  headers,
  canCut,
}: {
  importer: FileImport;
  preview: Preview;
  headers: string[];
  canCut: boolean;
}) {
  const { table, settings, body, choice } = preview;
  const rows = body?.rows ?? [];
  const first = settings.header ? 1 : 0;
  const width = Math.max(1, ...rows.slice(0, WIDTH_SAMPLE).map((r) => r.length));
  const name = (c: number) => {
    const h = settings.header ? (rows[0]?.[c] ?? "") : "";
    return h !== "" ? h : FT.column(c);
  };
  const columns = Array.from({ length: width }, (_, c) => c);
  const chosen = new Set(choice.kind === "columns" ? choice.columns : [choice.column]);
  const shown = rows.slice(first, first + PREVIEW_ROWS);
  const extracted = importer.extracted;
  const cols = headers.length;

  function columnSelect(label: string, value: number, onChange: (c: number) => void) {
    return (
      <label className="fi-field" key={label}>
        <span>{label}</span>
        <select
          className="fi-select"
          aria-label={label}
          value={value}
          onChange={(e) => onChange(Number(e.target.value))}
        >
          {columns.map((c) => (
            <option key={c} value={c}>
              {name(c)}
            </option>
          ))}
        </select>
      </label>
    );
  }

  const setColumn = (k: number, c: number) => {
    if (choice.kind !== "columns") return;
    const next = choice.columns.slice();
    next[k] = c;
    importer.setChoice({ kind: "columns", columns: next });
  };
  const byColumns: ColumnChoice = {
    kind: "columns",
    columns: Array.from({ length: cols }, (_, k) =>
      choice.kind === "cut" ? choice.column + k : (choice.columns[k] ?? k),
    ),
  };

  return (
    <>
      <p className="fi-file">
        {FT.file(table.name, rows.length)}
        {table.source.kind === "xlsx" && ` · ${FT.sheet(table.source.sheet)}`}
      </p>
      <fieldset className="fi-group">
        <legend>{FT.layout}</legend>
        {table.source.kind === "text" && (
          <label className="fi-field">
            <span>{FT.separator}</span>
            <select
              className="fi-select"
              aria-label={FT.separator}
              value={settings.separator}
              onChange={(e) => importer.setSettings({ ...settings, separator: e.target.value as Separator })}
            >
              {(Object.keys(FT.separators) as Separator[]).map((s) => (
                <option key={s} value={s}>
                  {FT.separators[s]}
                </option>
              ))}
            </select>
          </label>
        )}
        <label className="fi-field">
          <span>{FT.decimal}</span>
          <select
            className="fi-select"
            aria-label={FT.decimal}
            value={settings.format.decimal}
            onChange={(e) =>
              importer.setSettings({
                ...settings,
                format: { ...settings.format, decimal: e.target.value as DecimalMark },
              })
            }
          >
            {(Object.keys(FT.decimals) as DecimalMark[]).map((d) => (
              <option key={d} value={d}>
                {FT.decimals[d]}
              </option>
            ))}
          </select>
        </label>
        <label className="fi-field">
          <span>{FT.thousands}</span>
          <select
            className="fi-select"
            aria-label={FT.thousands}
            value={settings.format.thousands}
            onChange={(e) =>
              importer.setSettings({
                ...settings,
                format: { ...settings.format, thousands: e.target.value as Thousands },
              })
            }
          >
            {(Object.keys(FT.thousandsNames) as Thousands[]).map((t) => (
              <option key={t} value={t}>
                {FT.thousandsNames[t]}
              </option>
            ))}
          </select>
        </label>
        <label className="fi-check">
          <input
            type="checkbox"
            checked={settings.header}
            onChange={(e) => importer.setSettings({ ...settings, header: e.target.checked })}
          />
          {FT.header}
        </label>
      </fieldset>
      {preview.splitError !== null ? (
        <ErrorNote message={preview.splitError} />
      ) : (
        <div className="fi-preview">
          <table aria-label={FT.preview(shown.length, rows.length - first)}>
            <caption>{FT.preview(shown.length, rows.length - first)}</caption>
            <thead>
              <tr>
                {columns.map((c) => (
                  <th key={c} className={chosen.has(c) ? "fi-chosen" : undefined}>
                    {name(c)}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {shown.map((r, i) => (
                <tr key={i}>
                  {columns.map((c) => (
                    <td key={c} className={chosen.has(c) ? "fi-chosen" : undefined}>
                      {r[c] ?? ""}
                    </td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      <fieldset className="fi-group">
        <legend>{FT.values}</legend>
        {canCut && (
          <div className="fi-modes">
            <label className="fi-check">
              <input
                type="radio"
                name="fi-mode"
                checked={choice.kind === "columns"}
                onChange={() => importer.setChoice(byColumns)}
              />
              {FT.byColumns}
            </label>
            <label className="fi-check">
              <input
                type="radio"
                name="fi-mode"
                checked={choice.kind === "cut"}
                onChange={() =>
                  importer.setChoice({
                    kind: "cut",
                    column: choice.kind === "columns" ? (choice.columns[0] ?? 0) : 0,
                    size: cols,
                  })
                }
              />
              {FT.byCut(cols)}
            </label>
          </div>
        )}
        {choice.kind === "columns"
          ? headers.map((h, k) => columnSelect(h, choice.columns[k] ?? 0, (c) => setColumn(k, c)))
          : columnSelect(FT.cutColumn, choice.column, (c) => importer.setChoice({ ...choice, column: c }))}
      </fieldset>
      <fieldset className="fi-group">
        <legend>{FT.placement}</legend>
        {(["append", "replace"] as const).map((p) => (
          <label className="fi-check" key={p}>
            <input
              type="radio"
              name="fi-placement"
              checked={preview.placement === p}
              onChange={() => importer.setPlacement(p)}
            />
            {FT[p]}
          </label>
        ))}
      </fieldset>
      {extracted !== null && extracted.values > 0 && (
        <p className="fi-summary" role="status">
          {FT.summary(extracted.rows.length, extracted.values)}
        </p>
      )}
      {importer.refusal !== null && preview.splitError === null && <ErrorNote message={importer.refusal} />}
      {extracted !== null && extracted.unreadableTotal > 0 && (
        <div className="fi-unreadable">
          <p>{FT.unreadable(extracted.unreadableTotal)}</p>
          <ul aria-label={FT.unreadable(extracted.unreadableTotal)}>
            {extracted.unreadable.map((u, k) => (
              <li key={k}>{FT.unreadableCell(u.line, name(u.column - 1), u.text)}</li>
            ))}
            {extracted.unreadableTotal > extracted.unreadable.length && (
              <li>{FT.moreUnreadable(extracted.unreadableTotal - extracted.unreadable.length)}</li>
            )}
          </ul>
        </div>
      )}
    </>
  );
}
