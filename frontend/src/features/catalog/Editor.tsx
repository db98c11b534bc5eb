import { useEffect, useRef, useState, type ReactNode } from "react";
import { createRecord, deleteRecord, updateRecord, type Instrument } from "../../api/catalog";
import { errorMessage } from "../../api/client";
import { useConfig } from "../../api/config-context";
import { useApi } from "../../api/context";
import { ErrorNote } from "../../components/ErrorNote";
import { formatShort } from "../../lib/numbers";
import { bodyOf, draftLimits, draftOf, targetKey, type Draft, type EditTarget } from "./draft";
import { CheckField, SelectField, TextField } from "../../components/Fields";
import { DISTRIBUTIONS } from "../../lib/models";
import { TEXT_LIMITS as L } from "../../lib/text-limits";
import { instrumentName, numberText, type ToleranceMode } from "./passport";
import { EDITOR as E, T } from "./texts";
import { VERIFICATION_LOOK, verification, verificationTooltip } from "./verification";

interface EditorProps {
  target: EditTarget;
  instruments: Instrument[];
  /** After a save or delete: the catalogue is read again and the panel closes. */
  onDone: () => void;
  onCancel: () => void;
}

/** The editor panel of one catalogue record, new or existing. */
export function Editor({ target, instruments, onDone, onCancel }: EditorProps) {
  const api = useApi();
  const config = useConfig();
  const [d, setDraft] = useState<Draft>(() => draftOf(target));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [reason, setReason] = useState("");
  const set =
    <K extends keyof Draft>(key: K) =>
    (v: Draft[K]) =>
      setDraft((old) => ({ ...old, [key]: v }));
  const { kind, id } = targetKey(target);
  const units = config?.units ?? [];
  const form = useRef<HTMLFormElement>(null);

  // A freshly opened editor takes the typing at once: the cursor goes to its first field.
  useEffect(() => {
    form.current?.querySelector<HTMLElement>("input:not([type=radio]):not([type=checkbox]), select, textarea")?.focus();
  }, [kind, id]);

  async function save() {
    const out = bodyOf(target, d);
    if ("error" in out) {
      setError(out.error);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      if (id === null) {
        await createRecord(api, kind, out.body);
      } else {
        await updateRecord(api, kind, id, out.body, reason);
      }
      onDone();
    } catch (e) {
      setError(errorMessage(e));
      setBusy(false);
    }
  }

  async function remove() {
    if (id === null || !window.confirm(E.confirmRemove(E.kindNames[kind]))) {
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await deleteRecord(api, kind, id, reason);
      onDone();
    } catch (e) {
      setError(errorMessage(e));
      setBusy(false);
    }
  }

  let fields: ReactNode;
  switch (target.kind) {
    case "product":
      fields = (
        <>
          <TextField label={E.productName} value={d.name} onChange={set("name")} maxLength={L.productName} />
          <TextField label={E.drawingNo} value={d.drawingNo} onChange={set("drawingNo")} maxLength={L.drawingNo} />
        </>
      );
      break;
    case "operation":
      fields = (
        <>
          <TextField label={E.operationName} value={d.name} onChange={set("name")} maxLength={L.operationName} />
          <TextField
            label={E.workshop}
            value={d.workshop}
            onChange={set("workshop")}
            suggestions={config?.workshops ?? []}
            maxLength={L.workshop}
          />
        </>
      );
      break;
    case "characteristic":
      fields = (
        <CharacteristicFields
          d={d}
          set={set}
          units={units}
          instruments={instruments}
          setAll={(change) => setDraft((old) => ({ ...old, ...change }))}
        />
      );
      break;
    case "instrument":
      fields = <InstrumentFields d={d} set={set} units={units} />;
      break;
    case "user":
      fields = (
        <>
          <TextField label={E.userName} value={d.name} onChange={set("name")} maxLength={L.userName} />
          <SelectField
            label={E.role}
            value={d.role}
            onChange={set("role")}
            options={d.role === "" ? [["", E.chooseRole], ...E.roles] : E.roles}
          />
        </>
      );
      break;
  }

  return (
    <aside className="editor" aria-label={E.titles[kind]}>
      <h2 className="editor__title">
        {E.titles[kind]}
        {id === null && E.isNew}
      </h2>
      <form
        ref={form}
        className="editor__form"
        onSubmit={(e) => {
          e.preventDefault();
          void save();
        }}
      >
        {fields}
        {id !== null && <CheckField label={E.active} checked={d.active} onChange={set("active")} />}
        {id !== null && (
          <TextField
            label={E.changeReason}
            value={reason}
            onChange={setReason}
            hint={E.changeReasonHint}
            maxLength={L.changeReason}
          />
        )}
        {error !== null && <ErrorNote message={error} />}
        <div className="editor__actions">
          <button type="submit" className="button button--primary" disabled={busy}>
            {busy ? E.busy : E.save}
          </button>
          <button type="button" className="button" onClick={onCancel}>
            {E.cancel}
          </button>
          {id !== null && (
            <button
              type="button"
              className="button button--danger"
              title={E.removeTitle}
              disabled={busy}
              onClick={() => void remove()}
            >
              {E.remove}
            </button>
          )}
        </div>
      </form>
    </aside>
  );
}

type Setter = <K extends keyof Draft>(key: K) => (v: Draft[K]) => void;

interface KindFieldsProps {
  d: Draft;
  set: Setter;
  units: readonly string[];
}

const MODES: readonly ToleranceMode[] = ["symmetric", "deviations", "manual"];

function LimitInput({
  label,
  value,
  none,
  onValue,
  onNone,
}: {
  label: string;
  value: string;
  none: boolean;
  onValue: (v: string) => void;
  onNone: (v: boolean) => void;
}) {
  return (
    <div className="editor__limit">
      {none ? (
        <div className="field">
          <span className="field__label">{label}</span>
          <span className="field__fixed">{E.noLimitShown}</span>
        </div>
      ) : (
        <TextField label={label} value={value} onChange={onValue} numeric />
      )}
      <CheckField label={E.noLimit} checked={none} onChange={onNone} />
    </div>
  );
}

function CharacteristicFields({
  d,
  set,
  setAll,
  units,
  instruments,
}: KindFieldsProps & {
  instruments: Instrument[];
  setAll: (change: Partial<Draft>) => void;
}) {
  const limits = draftLimits(d);
  // Typing the limits by hand starts from the computed ones, so nothing computed is lost.
  const chooseMode = (m: ToleranceMode) =>
    setAll(
      m === "manual" && d.mode !== "manual"
        ? { mode: m, lsl: numberText(limits.lsl), usl: numberText(limits.usl), lslNone: false, uslNone: false }
        : { mode: m },
    );
  const choices = instruments.filter((i) => i.active || String(i.id) === d.instrumentId);
  return (
    <>
      <TextField label={E.characteristicName} value={d.name} onChange={set("name")} maxLength={L.characteristicName} />
      <TextField label={E.unit} value={d.unit} onChange={set("unit")} suggestions={units} maxLength={L.unit} />
      <TextField label={E.nominal} value={d.nominal} onChange={set("nominal")} numeric />
      <fieldset className="editor__group">
        <legend className="field__label">{E.toleranceMode}</legend>
        <div className="editor__modes">
          {MODES.map((m) => (
            <label key={m} className="check">
              <input type="radio" name="tolerance-mode" checked={d.mode === m} onChange={() => chooseMode(m)} />
              <span>{E.modes[m]}</span>
            </label>
          ))}
        </div>
        {d.mode === "symmetric" && <TextField label={E.delta} value={d.delta} onChange={set("delta")} numeric />}
        {d.mode === "deviations" && (
          <div className="editor__pair">
            <TextField label={E.upper} value={d.upper} onChange={set("upper")} numeric />
            <TextField label={E.lower} value={d.lower} onChange={set("lower")} numeric />
          </div>
        )}
        {d.mode === "manual" ? (
          <div className="editor__pair">
            <LimitInput label={E.lsl} value={d.lsl} none={d.lslNone} onValue={set("lsl")} onNone={set("lslNone")} />
            <LimitInput label={E.usl} value={d.usl} none={d.uslNone} onValue={set("usl")} onNone={set("uslNone")} />
          </div>
        ) : (
          <dl className="editor__computed">
            <div>
              <dt>{E.lslComputed}</dt>
              <dd>{formatShort(limits.lsl)}</dd>
            </div>
            <div>
              <dt>{E.uslComputed}</dt>
              <dd>{formatShort(limits.usl)}</dd>
            </div>
          </dl>
        )}
        <p className="field__hint">{E.oneSidedHint}</p>
      </fieldset>
      <SelectField label={E.dataKind} value={d.dataKind} onChange={set("dataKind")} options={E.dataKinds} />
      <TextField
        label={E.subgroup}
        value={d.subgroupSize}
        onChange={set("subgroupSize")}
        numeric
        invalidNote={E.subgroupInvalid}
      />
      <SelectField
        label={E.chartType}
        value={d.chartType}
        onChange={set("chartType")}
        options={E.charts}
        hint={E.chartHint}
      />
      {d.dataKind === "variable" && (
        <SelectField
          label={E.distribution}
          value={d.distribution}
          onChange={set("distribution")}
          options={distributionChoices(d.distribution)}
          hint={DISTRIBUTIONS.find(([code]) => code === d.distribution)?.[2]}
        />
      )}
      <SelectField
        label={E.instrument}
        value={d.instrumentId}
        onChange={set("instrumentId")}
        options={[
          ["", E.noInstrument],
          ...choices.map((i) => [String(i.id), instrumentName(i) + (i.active ? "" : T.archived)] as const),
        ]}
      />
      <SelectField
        label={E.decimals}
        value={d.decimals}
        onChange={set("decimals")}
        options={E.decimalsChoices}
        hint={E.decimalsHint}
      />
    </>
  );
}

/** The passport's models; a code this version does not know stays choosable as it is. */
function distributionChoices(current: string): (readonly [string, string])[] {
  const known = DISTRIBUTIONS.map(([code, title]) => [code, title] as const);
  return known.some(([code]) => code === current) ? known : [...known, [current, current] as const];
}

function InstrumentFields({ d, set, units }: KindFieldsProps) {
  const v = verification(d.verifiedUntil);
  const look = VERIFICATION_LOOK[v.state];
  return (
    <>
      <TextField
        label={E.designation}
        value={d.designation}
        onChange={set("designation")}
        maxLength={L.instrumentDesignation}
      />
      <TextField
        label={E.kind}
        value={d.kind}
        onChange={set("kind")}
        maxLength={L.instrumentKind}
        hint={E.kindHint(instrumentName({ kind: d.kind, designation: d.designation }))}
      />
      <TextField label={E.resolution} value={d.resolution} onChange={set("resolution")} numeric />
      <TextField
        label={E.instrumentUnit}
        value={d.unit}
        onChange={set("unit")}
        suggestions={units}
        hint={E.instrumentUnitHint}
        maxLength={L.unit}
      />
      <div className="editor__pair">
        <TextField label={E.rangeMin} value={d.rangeMin} onChange={set("rangeMin")} numeric />
        <TextField label={E.rangeMax} value={d.rangeMax} onChange={set("rangeMax")} numeric />
      </div>
      <div className="editor__pair">
        <TextField label={E.verifiedAt} value={d.verifiedAt} onChange={set("verifiedAt")} type="date" />
        <TextField label={E.verifiedUntil} value={d.verifiedUntil} onChange={set("verifiedUntil")} type="date" />
      </div>
      <p className="verification" data-state={v.state}>
        <span aria-hidden="true">{look.shape}</span> {look.label} · {verificationTooltip(v)}
      </p>
      <TextField label={E.note} value={d.note} onChange={set("note")} maxLength={L.instrumentNote} />
    </>
  );
}
