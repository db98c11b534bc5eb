import type { TreeCharacteristic } from "../../api/tree";
import { chartTypeLabel } from "../../lib/chart-types";
import { NO_VALUE, formatShort } from "../../lib/numbers";
import { T } from "./texts";

/** The chart a characteristic opens with, marked when its passport fixes it. */
export function chartText(c: TreeCharacteristic): string {
  return chartTypeLabel(c.suggestedChart) + (c.chartType !== "" ? T.passport.manual : "");
}

interface PassportProps {
  characteristic: TreeCharacteristic | null;
  onStart: () => void;
}

/** The passport of the chosen characteristic, to check before measuring. */
export function Passport({ characteristic: c, onStart }: PassportProps) {
  if (c === null) {
    return (
      <aside className="passport passport--empty">
        <p className="hint-note">{T.passport.none}</p>
      </aside>
    );
  }
  const rows: [string, string][] = [
    [T.passport.characteristic, c.name],
    [T.passport.unit, c.unit !== "" ? c.unit : NO_VALUE],
    [T.passport.nominal, formatShort(c.nominal)],
    [T.passport.limits, `${formatShort(c.lsl)} … ${formatShort(c.usl)}`],
    [T.passport.subgroup, String(c.subgroupSize)],
    [T.passport.chart, chartText(c)],
  ];
  return (
    <aside className="passport" aria-label="Паспорт характеристики">
      <dl className="passport__rows">
        {rows.map(([label, value]) => (
          <div key={label} className="passport__row">
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      <button type="button" className="button button--primary button--large" onClick={onStart}>
        {T.passport.start}
      </button>
    </aside>
  );
}
