import { METHODS, type Method } from "./scheme";
import { T } from "./texts";
import type { GrrGrid } from "./use-grr-grid";
import type { StudyObjectState } from "./use-study-object";

/** The study's scheme: method, counts, tolerance limits. */
export function SchemePanel({ grid, object }: { grid: GrrGrid; object: StudyObjectState }) {
  const { scheme, counts } = grid;
  return (
    <section className="msa-panel" aria-label={T.schemeTitle}>
      <h2 className="msa-panel__title">{T.schemeTitle}</h2>
      <div className="msa-row">
        <label className="msa-field">
          <span>{T.method}</span>
          <select
            value={scheme.method}
            onChange={(e) => grid.changeScheme({ ...scheme, method: e.target.value as Method })}
          >
            {METHODS.map((m) => (
              <option key={m} value={m}>
                {T.methodTitles[m]}
              </option>
            ))}
          </select>
        </label>
        {(["parts", "operators", "trials"] as const).map((f) => (
          <label key={f} className="msa-field msa-field--count">
            <span>{T[f]}</span>
            <input
              inputMode="numeric"
              value={scheme.method === "RANGE" && f !== "parts" ? (f === "operators" ? "2" : "1") : counts[f]}
              disabled={scheme.method === "RANGE" && f !== "parts"}
              onChange={(e) => grid.typeCount(f, e.target.value)}
              onBlur={() => grid.applyCount(f)}
              onKeyDown={(e) => e.key === "Enter" && e.currentTarget.blur()}
            />
          </label>
        ))}
        <label className="msa-field msa-field--count">
          <span>{T.lsl}</span>
          <input inputMode="decimal" value={object.lsl} onChange={(e) => object.setLsl(e.target.value)} />
        </label>
        <label className="msa-field msa-field--count">
          <span>{T.usl}</span>
          <input inputMode="decimal" value={object.usl} onChange={(e) => object.setUsl(e.target.value)} />
        </label>
      </div>
    </section>
  );
}
