import { instrumentName } from "../../api/instruments";
import { ErrorNote } from "../../components/ErrorNote";
import { T } from "./texts";
import type { StudyObjectState } from "./use-study-object";

/** What the study is of: characteristic, parameter, unit, instrument. */
export function ObjectPanel({ object: o }: { object: StudyObjectState }) {
  return (
    <section className="msa-panel" aria-label={T.objectTitle}>
      <h2 className="msa-panel__title">{T.objectTitle}</h2>
      {o.loadError !== null && <ErrorNote message={o.loadError} />}
      {o.charGone && (
        <p className="msa-warn" role="status">
          {T.charGone}
        </p>
      )}
      <label className="msa-field msa-field--wide">
        <span>{T.characteristic}</span>
        <select
          value={o.characteristicId ?? ""}
          onChange={(e) => o.chooseCharacteristic(e.target.value === "" ? null : Number(e.target.value))}
        >
          <option value="">{T.noLink}</option>
          {o.choices?.map((c) => (
            <option key={c.id} value={c.id}>
              {c.label}
            </option>
          ))}
        </select>
      </label>
      <div className="msa-row">
        <label className="msa-field msa-field--grow">
          <span>{T.param}</span>
          <input
            value={o.paramName}
            placeholder={T.paramPlaceholder}
            onChange={(e) => o.setParamName(e.target.value)}
          />
        </label>
        <label className="msa-field msa-field--short">
          <span>{T.unit}</span>
          <input value={o.unit} placeholder={T.unitPlaceholder} onChange={(e) => o.setUnit(e.target.value)} />
        </label>
      </div>
      <label className="msa-field msa-field--wide">
        <span>{T.instrument}</span>
        <select
          value={o.instrumentId ?? ""}
          onChange={(e) => o.setInstrumentId(e.target.value === "" ? null : Number(e.target.value))}
        >
          <option value="">{T.noInstrument}</option>
          {o.instruments.map((i) => (
            <option key={i.id} value={i.id}>
              {instrumentName(i) || T.noDesignation}
            </option>
          ))}
        </select>
      </label>
    </section>
  );
}
