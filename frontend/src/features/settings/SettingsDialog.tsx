import { useEffect, useRef, useState } from "react";
import { errorMessage } from "../../api/client";
import { getConfig, saveConfig, type Config } from "../../api/config";
import { useApi } from "../../api/context";
import { ErrorNote } from "../../components/ErrorNote";
import { TextField } from "../../components/Fields";
import { RUN_LENGTH_SIGMA_HINT, runLengthText } from "../../lib/run-length";
import { TEXT_LIMITS as L } from "../../lib/text-limits";
import { DataSection } from "./DataSection";
import { buildConfig, formOf, type SettingsForm } from "./form";
import { T } from "./texts";
import { useRuleRunLengths } from "./use-rule-run-lengths";
import "./settings.css";

interface SettingsDialogProps {
  /** Administrators also move the whole database. */
  isAdmin: boolean;
  /** The configuration as stored after a save. */
  onSaved: (c: Config) => void;
  onClose: () => void;
  /** Opens the calculation verification screen (left out: no link). */
  onVerify?: () => void;
}

type Loaded = { state: "loading" } | { state: "failed"; message: string } | { state: "ready"; config: Config };

/** The reference configuration (M-REF) and, for administrators, the data transfer. */
export function SettingsDialog({ isAdmin, onSaved, onClose, onVerify }: SettingsDialogProps) {
  const api = useApi();
  const dialog = useRef<HTMLDialogElement>(null);
  const [loaded, setLoaded] = useState<Loaded>({ state: "loading" });
  const [form, setForm] = useState<SettingsForm | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const ruleRunLengths = useRuleRunLengths();

  useEffect(() => {
    const d = dialog.current;
    if (d !== null && !d.open) {
      d.showModal?.();
    }
  }, []);

  useEffect(() => {
    let live = true;
    getConfig(api).then(
      (config) => {
        if (live) {
          setLoaded({ state: "ready", config });
          setForm(formOf(config));
        }
      },
      (e: unknown) => live && setLoaded({ state: "failed", message: errorMessage(e) }),
    );
    return () => {
      live = false;
    };
  }, [api]);

  const set = (key: keyof SettingsForm) => (v: string) => setForm((f) => (f === null ? f : { ...f, [key]: v }));

  async function save() {
    if (form === null || loaded.state !== "ready") {
      return;
    }
    const checked = buildConfig(loaded.config, form);
    if ("error" in checked) {
      setError(checked.error);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      // Laid over the stored document as it is now: protocol numbers drawn
      // while the dialog was open keep their counters.
      const fresh = await getConfig(api);
      const out = buildConfig(fresh, form);
      if ("error" in out) {
        throw new Error(out.error);
      }
      onSaved(await saveConfig(api, out.config));
      onClose();
    } catch (e) {
      setError(errorMessage(e));
      setBusy(false);
    }
  }

  let body;
  if (loaded.state !== "ready" || form === null) {
    body =
      loaded.state === "failed" ? <ErrorNote message={loaded.message} /> : <p className="hint-note">{T.loading}</p>;
  } else {
    const c = loaded.config;
    body = (
      <form
        id="settings-form"
        className="settings__columns"
        onSubmit={(e) => {
          e.preventDefault();
          void save();
        }}
      >
        <div className="settings__column">
          <TextField label={T.workshops} value={form.workshops} onChange={set("workshops")} multiline />
          <TextField label={T.operators} value={form.operators} onChange={set("operators")} multiline />
          <TextField label={T.units} value={form.units} onChange={set("units")} multiline />
          <fieldset className="settings__group">
            <legend>{T.signatures}</legend>
            <TextField
              label={T.authorRole}
              value={form.signAuthorRole}
              onChange={set("signAuthorRole")}
              placeholder={T.authorRolePlaceholder}
              maxLength={L.signRole}
            />
            <TextField
              label={T.checkerRole}
              value={form.signCheckerRole}
              onChange={set("signCheckerRole")}
              placeholder={T.checkerRolePlaceholder}
              maxLength={L.signRole}
            />
            <TextField
              label={T.checkerName}
              value={form.signCheckerName}
              onChange={set("signCheckerName")}
              placeholder={T.checkerNamePlaceholder}
              maxLength={L.signName}
            />
            <span className="field__hint">
              {T.signaturesHint(
                form.signAuthorRole.trim() || T.authorRolePlaceholder,
                form.signCheckerRole.trim() || T.checkerRolePlaceholder,
                form.signCheckerName.trim() || "________",
              )}
            </span>
          </fieldset>
        </div>
        <div className="settings__column">
          <fieldset className="settings__group">
            <legend>{T.thresholds}</legend>
            <div className="settings__triple">
              <TextField label={T.excellent} value={form.excellent} onChange={set("excellent")} numeric />
              <TextField label={T.acceptable} value={form.acceptable} onChange={set("acceptable")} numeric />
              <TextField label={T.warning} value={form.warning} onChange={set("warning")} numeric />
            </div>
            <span className="field__hint">{T.thresholdsHint}</span>
          </fieldset>
          <TextField
            label={T.templateSpc}
            value={form.protocolTemplate}
            onChange={set("protocolTemplate")}
            placeholder={T.templateSpcPlaceholder}
            maxLength={L.protocolTemplate}
            hint={T.templateHint}
          />
          <TextField
            label={T.templateMsa}
            value={form.protocolTemplateMsa}
            onChange={set("protocolTemplateMsa")}
            placeholder={T.templateMsaPlaceholder}
            maxLength={L.protocolTemplate}
            hint={T.templateMsaHint}
          />
          <TextField
            label={T.counters}
            value={`${c.protocolCounter} / ${c.protocolCounterMsa}`}
            onChange={() => {}}
            readOnly
          />
          <fieldset className="settings__group">
            <legend>{T.grr}</legend>
            <div className="settings__triple">
              <TextField label={T.grrAccept} value={form.acceptPct} onChange={set("acceptPct")} numeric />
              <TextField
                label={T.grrConditional}
                value={form.conditionalPct}
                onChange={set("conditionalPct")}
                numeric
              />
              <TextField label={T.grrNdc} value={form.minNdc} onChange={set("minNdc")} numeric />
            </div>
            <span className="field__hint">{T.grrHint}</span>
          </fieldset>
          <TextField label={T.eventTypes} value={form.eventTypes} onChange={set("eventTypes")} multiline />
          <fieldset className="settings__group">
            <legend>{T.ruleSet}</legend>
            {T.ruleSets.map(([code, label]) => (
              <div key={code}>
                <label className="check">
                  <input
                    type="radio"
                    name="rule-set"
                    checked={form.ruleSet === code}
                    onChange={() => set("ruleSet")(code)}
                  />
                  <span>{label}</span>
                </label>
                {ruleRunLengths.state === "ready" && (
                  <span className="settings__arl">
                    {runLengthText(ruleRunLengths.sets[code].arl0, ruleRunLengths.sets[code].arl1)}
                  </span>
                )}
              </div>
            ))}
            <span className="field__hint">{T.ruleSetHint}</span>
            {ruleRunLengths.state === "failed" ? (
              <span className="field__hint">{T.runLengthsFailed(ruleRunLengths.message)}</span>
            ) : (
              <span className="field__hint">{`${T.runLengthsAssume} ${RUN_LENGTH_SIGMA_HINT}`}</span>
            )}
          </fieldset>
        </div>
      </form>
    );
  }

  return (
    <dialog ref={dialog} className="dialog settings" aria-labelledby="settings-title" onClose={onClose}>
      <h2 id="settings-title" className="dialog__title">
        {T.title}
      </h2>
      {body}
      <DataSection isAdmin={isAdmin} />
      {onVerify !== undefined && (
        <p className="settings__verify">
          <button type="button" className="button" onClick={onVerify}>
            {T.verify}
          </button>{" "}
          <span className="field__hint">{T.verifyHint}</span>
        </p>
      )}
      <div className="settings__footer">
        {error !== null && <ErrorNote message={error} />}
        <div className="dialog__actions">
          <button type="button" className="button" onClick={onClose}>
            {T.cancel}
          </button>
          <button
            type="submit"
            form="settings-form"
            className="button button--primary"
            disabled={busy || form === null}
          >
            {busy ? T.saving : T.save}
          </button>
        </div>
      </div>
    </dialog>
  );
}
