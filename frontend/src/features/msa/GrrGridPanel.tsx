import { operatorLetter } from "../../lib/operators";
import { CellGrid } from "./CellGrid";
import { operatorsOf } from "./scheme";
import { columnHeaders, operatorLegend } from "./study";
import { T } from "./texts";
import type { GrrGrid } from "./use-grr-grid";

/** The data sheet: operators' names, the legend, the cells, clearing and the paste note. */
export function GrrGridPanel({ grid, userNames }: { grid: GrrGrid; userNames: readonly string[] }) {
  const { scheme, names } = grid;
  const ops = operatorsOf(scheme);
  const headers = columnHeaders(scheme, names);
  const legend = operatorLegend(ops, names);
  const title = T.gridTitle + (scheme.method === "RANGE" ? T.gridRange : T.gridScheme(scheme.operators, scheme.trials));
  return (
    <section className="msa-panel msa-panel--full" aria-label={title}>
      <h2 className="msa-panel__title">{title}</h2>
      <div className="msa-row">
        {Array.from({ length: ops }, (_, i) => (
          <label key={i} className="msa-field msa-field--operator">
            <span>{T.operatorName(operatorLetter(i))}</span>
            <input
              list="msa-users"
              value={names[i] ?? ""}
              placeholder={T.operatorPlaceholder}
              onChange={(e) => grid.nameOperator(i, e.target.value)}
            />
          </label>
        ))}
        <datalist id="msa-users">
          {userNames.map((n) => (
            <option key={n} value={n} />
          ))}
        </datalist>
      </div>
      {legend !== null && <p className="msa-legend">{legend}</p>}
      <CellGrid
        label={title}
        rowHead={T.partColumn}
        headers={headers}
        cells={grid.cells}
        touched={grid.touched}
        grow={false}
        onChange={grid.write}
        onTouch={grid.touch}
        onPasted={grid.setPasted}
      />
      <div className="msa-row msa-row--center">
        <button type="button" className="button" onClick={grid.clear}>
          {T.clear}
        </button>
        <span className="hint-note">{T.pasteHint}</span>
        {grid.pasted !== null && (
          <span className="msa-chip" role="status">
            {T.pasted(grid.pasted)}
          </span>
        )}
      </div>
    </section>
  );
}
