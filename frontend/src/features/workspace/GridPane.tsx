import { useDeferredValue, useMemo, type ReactNode } from "react";
import { Grid } from "./Grid";
import { badCells, rowCount, rowsWithData, widestText } from "./cells";
import { T } from "./texts";
import { PasteChooser } from "./PasteChooser";
import { UndoBar } from "./UndoBar";
import type { GridState } from "./use-grid";
import type { UndoOffers } from "./use-undo-offer";

interface GridPaneProps {
  grid: GridState;
  headers: string[];
  /** The draft's autosave line. */
  draftLine: string;
  draftFailed: boolean;
  /** "Очистить" was pressed; the pane has already emptied the grid. */
  onCleared: (before: string[]) => void;
  undoOffer: UndoOffers;
  /** The toolbar's "Загрузить из файла…" with its dialog. */
  fileImport?: ReactNode;
}

/** Cells that are not numbers named one by one; the rest counted. */
const BAD_SHOWN = 5;
/** A value column: at least a touch target, wide enough for the longest text (18 px tabular digits, padding). */
const MIN_CELL = 64;
const CHAR_PX = 11;
const CELL_PADDING = 22;
/** A column never grows past this; a longer text scrolls inside its cell and is named in the note. */
const MAX_CELL = 260;

/** A long text (a pasted line) is shown by its start. */
const BAD_TEXT_MAX = 24;

function shortText(text: string): string {
  const chars = [...text];
  return chars.length <= BAD_TEXT_MAX ? text : `${chars.slice(0, BAD_TEXT_MAX - 1).join("")}…`;
}

/** The measurements: row buttons, the grid, its counts, what was not counted, and the autosave line. */
export function GridPane({ grid, headers, draftLine, draftFailed, onCleared, undoOffer, fileImport }: GridPaneProps) {
  const { cells, cols } = grid;
  // Read a moment later than typed: the whole grid is scanned, a keystroke must stay cheap.
  const shown = useDeferredValue(cells);
  const marks = useDeferredValue(grid.touchVersion);
  const bad = useMemo(
    () => badCells(shown, cols, grid.touched, BAD_SHOWN),
    // The marks change in place; their version says when.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [shown, cols, grid.touched, marks],
  );
  const widest = useMemo(() => widestText(shown), [shown]);
  const cellWidth = Math.min(MAX_CELL, Math.max(MIN_CELL, widest * CHAR_PX + CELL_PADDING));
  const rows = rowCount(cells, cols);
  const target = grid.activeRow !== null && grid.activeRow < rows ? grid.activeRow + 1 : rows;
  return (
    <section className="ws-left" aria-label={T.measurements}>
      <div className="ws-toolbar">
        <button type="button" className="button" onClick={() => grid.addRow()}>
          {T.addRow}
        </button>
        <button type="button" className="button" onClick={grid.removeRow}>
          {T.removeRow}
        </button>
        <button type="button" className="button" title={T.insertRowTitle(target)} onClick={grid.insertHere}>
          {T.insertRow}
        </button>
        <button type="button" className="button" title={T.deleteRowTitle(target)} onClick={grid.deleteHere}>
          {T.deleteRow}
        </button>
        <button
          type="button"
          className="button"
          title={T.undoTitle}
          aria-label={T.undoTitle}
          disabled={!grid.canUndo}
          onClick={grid.undo}
        >
          {T.undo}
        </button>
        <button type="button" className="button" onClick={() => onCleared(grid.clear())}>
          {T.clear}
        </button>
        {fileImport}
        <span className="ws-hint">{T.gridHint}</span>
      </div>
      <UndoBar offers={undoOffer} place="grid" />
      {grid.pasteChoice !== null && <PasteChooser choice={grid.pasteChoice} />}
      <Grid
        cells={cells}
        cols={cols}
        headers={headers}
        touched={grid.touched}
        highlight={grid.highlight}
        scroll={grid.scroll}
        focus={grid.focus}
        cellWidth={cellWidth}
        onEdit={grid.edit}
        onLeave={grid.leave}
        onPaste={grid.paste}
        onEnter={grid.enter}
        onAppend={grid.addRow}
        onUndo={grid.undo}
      />
      <div className="ws-footer">
        <span>{T.rows(rows)}</span>
        <span>{T.withData(rowsWithData(cells, cols))}</span>
        {grid.pasteNote !== "" && <span className="ws-footer__note">{grid.pasteNote}</span>}
      </div>
      {bad.total > 0 && (
        <ul className="ws-bad" aria-label={T.notNumber}>
          {bad.first.map((b, k) => (
            <li key={k}>{T.badCell(b.row, shortText(b.text))}</li>
          ))}
          {bad.total > bad.first.length && <li>{T.moreBad(bad.total - bad.first.length)}</li>}
        </ul>
      )}
      <p className={draftFailed ? "ws-autosave ws-autosave--failed" : "ws-autosave"} role="status">
        {draftLine}
      </p>
    </section>
  );
}
