import { Grid } from "./Grid";
import { rowCount, rowsWithData } from "./cells";
import { T } from "./texts";
import type { GridState } from "./use-grid";

interface GridPaneProps {
  grid: GridState;
  headers: string[];
  /** The draft's autosave line. */
  draftLine: string;
  draftFailed: boolean;
}

/** The measurements: row buttons, the grid, its counts and the autosave line. */
export function GridPane({ grid, headers, draftLine, draftFailed }: GridPaneProps) {
  const { cells, cols } = grid;
  return (
    <section className="ws-left" aria-label={T.measurements}>
      <div className="ws-toolbar">
        <button type="button" className="button" onClick={grid.addRow}>
          {T.addRow}
        </button>
        <button type="button" className="button" onClick={grid.removeRow}>
          {T.removeRow}
        </button>
        <button type="button" className="button" onClick={grid.clear}>
          {T.clear}
        </button>
        <span className="ws-hint">{T.gridHint}</span>
      </div>
      <Grid
        cells={cells}
        cols={cols}
        headers={headers}
        touched={grid.touched}
        highlight={grid.highlight}
        scroll={grid.scroll}
        onEdit={grid.edit}
        onLeave={grid.leave}
        onPaste={grid.paste}
      />
      <div className="ws-footer">
        <span>{T.rows(rowCount(cells, cols))}</span>
        <span>{T.withData(rowsWithData(cells, cols))}</span>
        {grid.pasteNote !== "" && <span className="ws-footer__note">{grid.pasteNote}</span>}
      </div>
      <p className={draftFailed ? "ws-autosave ws-autosave--failed" : "ws-autosave"} role="status">
        {draftLine}
      </p>
    </section>
  );
}
