import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { errorMessage } from "../../api/client";
import type { GRRThresholds } from "../../api/config";
import { useConfig } from "../../api/config-context";
import { useApi } from "../../api/context";
import { instrumentName, listInstruments, type Instrument } from "../../api/instruments";
import { grr, type GrrRequest, type GrrResult } from "../../api/msa";
import { getTree, type TreeProduct } from "../../api/tree";
import { listUsers } from "../../api/users";
import { ErrorNote } from "../../components/ErrorNote";
import type { CurrentUser } from "../../lib/current-user";
import { operatorLetter } from "../../lib/operators";
import { CellGrid } from "./CellGrid";
import { readGrrDraft, GRR_DRAFT_KEY, type GrrDraft } from "./draft";
import { useLocalDraft } from "./use-local-draft";
import { GrrResultView } from "./GrrResultView";
import type { ChartImage } from "./Chart";
import { ProtocolActions, type SavedProtocol, type StudyObject } from "./ProtocolActions";
import {
  cellCount,
  clampCount,
  DEFAULT_SCHEME,
  LIMITS,
  METHODS,
  operatorsOf,
  remapCells,
  type Method,
  type Scheme,
} from "./scheme";
import { buildStudy, columnHeaders, operatorLegend } from "./study";
import { T } from "./texts";

/** A variable characteristic of the tree with where it hangs. */
export interface CharacteristicChoice {
  id: number;
  label: string;
  name: string;
  unit: string;
  lsl: number | null;
  usl: number | null;
  instrumentId: number | null;
  workshop: string;
  partName: string;
  drawingNo: string;
}

function characteristicChoices(tree: TreeProduct[]): CharacteristicChoice[] {
  return tree.flatMap((p) =>
    p.operations.flatMap((o) =>
      o.characteristics
        .filter((c) => c.dataKind !== "attribute")
        .map((c) => ({
          id: c.id,
          label: `${p.name} ▸ ${o.name} ▸ ${c.name}`,
          name: c.name,
          unit: c.unit,
          lsl: c.lsl,
          usl: c.usl,
          instrumentId: c.instrumentId,
          workshop: o.workshop,
          partName: p.name,
          drawingNo: p.drawingNo,
        })),
    ),
  );
}

/** A limit as the field shows it: decimal comma, empty when not set. */
const limitText = (v: number | null) => (v === null ? "" : String(v).replace(".", ","));

/** The answer with what produced it. */
export interface Outcome {
  answer: GrrResult;
  request: GrrRequest;
  completeParts: number;
  parts: number;
}

/** The ndc the configuration asks for; 5 when its gauge thresholds are missing or inconsistent. */
function configuredMinNdc(t: GRRThresholds | undefined): number {
  return t !== undefined && t.acceptPct > 0 && t.acceptPct < t.conditionalPct && t.minNdc > 0 ? t.minNdc : 5;
}

const DRAFT_DELAY_MS = 500;
const COMPUTE_DELAY_MS = 250;
const PASTED_NOTE_MS = 4000;

function emptyCells(s: Scheme): string[] {
  return new Array<string>(cellCount(s)).fill("");
}

/** Operator names kept for 3 operators whatever the scheme shows. */
function padNames(names: readonly string[] | undefined): string[] {
  const out = [...(names ?? [])];
  while (out.length < 3) {
    out.push("");
  }
  return out;
}

export function GrrTab({ user }: { user: CurrentUser }) {
  const api = useApi();
  const config = useConfig();
  const [draft] = useState<GrrDraft | null>(() => readGrrDraft());
  const [scheme, setScheme] = useState<Scheme>(() =>
    draft === null
      ? DEFAULT_SCHEME
      : { method: draft.method, parts: draft.parts, operators: draft.operators, trials: draft.trials },
  );
  const [counts, setCounts] = useState(() => ({
    parts: String(scheme.parts),
    operators: String(scheme.operators),
    trials: String(scheme.trials),
  }));
  const [cells, setCells] = useState<string[]>(() => draft?.cells ?? emptyCells(DEFAULT_SCHEME));
  // The cells of a restored study were left before: their unreadable texts are marked at once.
  const [touched, setTouched] = useState<Set<number>>(() => new Set(draft === null ? [] : draft.cells.keys()));
  const [lsl, setLsl] = useState(draft?.lsl ?? "");
  const [usl, setUsl] = useState(draft?.usl ?? "");
  const [paramName, setParamName] = useState(draft?.paramName ?? "");
  const [unit, setUnit] = useState(draft?.unit ?? "");
  const [characteristicId, setCharacteristicId] = useState<number | null>(draft?.characteristicId ?? null);
  const [instrumentId, setInstrumentId] = useState<number | null>(draft?.instrumentId ?? null);
  const [names, setNames] = useState<string[]>(() => padNames(draft?.operatorNames));
  const [choices, setChoices] = useState<CharacteristicChoice[] | null>(null);
  const [instruments, setInstruments] = useState<Instrument[]>([]);
  const [userNames, setUserNames] = useState<string[]>([]);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [charGone, setCharGone] = useState(false);
  const [pasted, setPasted] = useState<number | null>(null);
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const [computeError, setComputeError] = useState<string | null>(null);
  const [memo, setMemo] = useState(false);
  const saved = useRef<SavedProtocol | null>(null);
  const [shareImage, setShareImage] = useState<{ take: ChartImage } | null>(null);
  const onShareImage = useCallback((take: ChartImage) => setShareImage({ take }), []);

  // The choices: the tree, the instrument register and the users for name suggestions.
  useEffect(() => {
    let live = true;
    getTree(api).then(
      (tree) => {
        if (!live) {
          return;
        }
        const list = characteristicChoices(tree);
        setChoices(list);
        // A remembered characteristic that left the tree loses its link.
        const remembered = draft?.characteristicId ?? null;
        if (remembered !== null && !list.some((c) => c.id === remembered)) {
          setCharacteristicId((id) => (id === remembered ? null : id));
          setCharGone(true);
        }
      },
      (e: unknown) => {
        if (live) {
          setChoices([]);
          setLoadError(errorMessage(e));
        }
      },
    );
    listInstruments(api).then(
      (list) => live && setInstruments(list.filter((i) => i.active)),
      () => {},
    );
    listUsers(api).then(
      (list) => live && setUserNames(list.filter((u) => u.active).map((u) => u.name)),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [api, draft]);

  // The local draft: 500 ms after a change, and when the section or the page is left.
  const current = useMemo(
    () => ({
      ...scheme,
      cells,
      lsl,
      usl,
      paramName,
      unit,
      characteristicId,
      instrumentId,
      operatorNames: names.slice(0, operatorsOf(scheme)),
    }),
    [scheme, cells, lsl, usl, paramName, unit, characteristicId, instrumentId, names],
  );
  useLocalDraft(GRR_DRAFT_KEY, current, DRAFT_DELAY_MS);

  // Live computation, 250 ms after the last change; a newer change cancels the older request.
  const study = useMemo(
    () => buildStudy({ scheme, cells, lsl, usl, operatorNames: names }),
    [scheme, cells, lsl, usl, names],
  );
  const studyKey =
    study.request === null
      ? ""
      : JSON.stringify({ request: study.request, completeParts: study.completeParts, parts: scheme.parts });
  useEffect(() => {
    if (studyKey === "") {
      return;
    }
    const { request, completeParts, parts } = JSON.parse(studyKey) as Omit<Outcome, "answer">;
    const abort = new AbortController();
    const timer = setTimeout(() => {
      grr(api, request, abort.signal).then(
        (answer) => {
          setOutcome({ answer, request, completeParts, parts });
          setComputeError(null);
        },
        (e: unknown) => {
          if (!abort.signal.aborted) {
            setOutcome(null);
            setComputeError(errorMessage(e));
          }
        },
      );
    }, COMPUTE_DELAY_MS);
    return () => {
      clearTimeout(timer);
      abort.abort();
    };
  }, [api, studyKey]);
  // Without a request there is no result: an older one is not shown.
  const shownOutcome = studyKey === "" ? null : outcome;
  const shownError = studyKey === "" ? null : computeError;

  useEffect(() => {
    if (pasted === null) {
      return;
    }
    const timer = setTimeout(() => setPasted(null), PASTED_NOTE_MS);
    return () => clearTimeout(timer);
  }, [pasted]);

  /** Moves to a new scheme, asking before filled cells are dropped; false when refused. */
  function changeScheme(next: Scheme): boolean {
    if (JSON.stringify(next) === JSON.stringify(scheme)) {
      return true;
    }
    const moved = remapCells(cells, scheme, next);
    if (moved.lost > 0 && !window.confirm(T.confirmDrop(moved.lost))) {
      return false;
    }
    setScheme(next);
    setCells(moved.cells);
    setTouched(new Set());
    return true;
  }

  function applyCount(field: "parts" | "operators" | "trials") {
    const [min, max] = LIMITS[field];
    const value = clampCount(counts[field], min, max, scheme[field]);
    const ok = changeScheme({ ...scheme, [field]: value });
    setCounts({ ...counts, [field]: String(ok ? value : scheme[field]) });
  }

  function chooseCharacteristic(id: number | null) {
    setCharGone(false);
    setCharacteristicId(id);
    const c = choices?.find((x) => x.id === id);
    if (c === undefined) {
      return;
    }
    setParamName(c.name);
    setUnit(c.unit);
    setLsl(limitText(c.lsl));
    setUsl(limitText(c.usl));
    if (c.instrumentId !== null && instruments.some((i) => i.id === c.instrumentId)) {
      setInstrumentId(c.instrumentId);
    }
  }

  const ops = operatorsOf(scheme);
  const headers = columnHeaders(scheme, names);
  const legend = operatorLegend(ops, names);
  const gridTitle =
    T.gridTitle + (scheme.method === "RANGE" ? T.gridRange : T.gridScheme(scheme.operators, scheme.trials));
  const characteristic = choices?.find((c) => c.id === characteristicId) ?? null;
  const instrument = instruments.find((i) => i.id === instrumentId) ?? null;
  const minNdc = configuredMinNdc(config?.grr);
  const object: StudyObject = { paramName, unit, characteristic, instrument };

  return (
    <div className="msa-grr">
      <div className="msa-grr__input">
        <section className="msa-panel" aria-label={T.objectTitle}>
          <h2 className="msa-panel__title">{T.objectTitle}</h2>
          {loadError !== null && <ErrorNote message={loadError} />}
          {charGone && (
            <p className="msa-warn" role="status">
              {T.charGone}
            </p>
          )}
          <label className="msa-field msa-field--wide">
            <span>{T.characteristic}</span>
            <select
              value={characteristicId ?? ""}
              onChange={(e) => chooseCharacteristic(e.target.value === "" ? null : Number(e.target.value))}
            >
              <option value="">{T.noLink}</option>
              {choices?.map((c) => (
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
                value={paramName}
                placeholder={T.paramPlaceholder}
                onChange={(e) => setParamName(e.target.value)}
              />
            </label>
            <label className="msa-field msa-field--short">
              <span>{T.unit}</span>
              <input value={unit} placeholder={T.unitPlaceholder} onChange={(e) => setUnit(e.target.value)} />
            </label>
          </div>
          <label className="msa-field msa-field--wide">
            <span>{T.instrument}</span>
            <select
              value={instrumentId ?? ""}
              onChange={(e) => setInstrumentId(e.target.value === "" ? null : Number(e.target.value))}
            >
              <option value="">{T.noInstrument}</option>
              {instruments.map((i) => (
                <option key={i.id} value={i.id}>
                  {instrumentName(i) || T.noDesignation}
                </option>
              ))}
            </select>
          </label>
        </section>

        <section className="msa-panel" aria-label={T.schemeTitle}>
          <h2 className="msa-panel__title">{T.schemeTitle}</h2>
          <div className="msa-row">
            <label className="msa-field">
              <span>{T.method}</span>
              <select
                value={scheme.method}
                onChange={(e) => changeScheme({ ...scheme, method: e.target.value as Method })}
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
                  onChange={(e) => setCounts({ ...counts, [f]: e.target.value })}
                  onBlur={() => applyCount(f)}
                  onKeyDown={(e) => e.key === "Enter" && e.currentTarget.blur()}
                />
              </label>
            ))}
            <label className="msa-field msa-field--count">
              <span>{T.lsl}</span>
              <input inputMode="decimal" value={lsl} onChange={(e) => setLsl(e.target.value)} />
            </label>
            <label className="msa-field msa-field--count">
              <span>{T.usl}</span>
              <input inputMode="decimal" value={usl} onChange={(e) => setUsl(e.target.value)} />
            </label>
          </div>
        </section>

        <section className="msa-panel msa-panel--full" aria-label={gridTitle}>
          <h2 className="msa-panel__title">{gridTitle}</h2>
          <div className="msa-row">
            {Array.from({ length: ops }, (_, i) => (
              <label key={i} className="msa-field msa-field--grow">
                <span>{T.operatorName(operatorLetter(i))}</span>
                <input
                  list="msa-users"
                  value={names[i] ?? ""}
                  placeholder={T.operatorPlaceholder}
                  onChange={(e) => setNames(names.map((n, j) => (j === i ? e.target.value : n)))}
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
            label={gridTitle}
            rowHead={T.partColumn}
            headers={headers}
            cells={cells}
            touched={touched}
            grow={false}
            onChange={(next, written) => {
              setCells(next);
              if (written.length > 0) {
                setTouched(new Set([...touched, ...written]));
              }
            }}
            onTouch={(i) => setTouched(new Set([...touched, i]))}
            onPasted={setPasted}
          />
          <div className="msa-row msa-row--center">
            <button
              type="button"
              className="button"
              onClick={() => {
                setCells(emptyCells(scheme));
                setTouched(new Set());
              }}
            >
              {T.clear}
            </button>
            <span className="hint-note">{T.pasteHint}</span>
            {pasted !== null && (
              <span className="msa-chip" role="status">
                {T.pasted(pasted)}
              </span>
            )}
          </div>
        </section>
      </div>

      <div className="msa-grr__result" aria-live="polite">
        <div className="msa-notes">
          {study.notes.map((n) => (
            <p key={n} className="msa-warn">
              {n}
            </p>
          ))}
          {shownError !== null && <ErrorNote message={T.computeFailed(shownError)} />}
        </div>
        <ProtocolActions
          outcome={shownOutcome}
          object={object}
          user={user}
          saved={saved}
          shareImage={shareImage?.take ?? null}
        />
        {shownOutcome === null ? (
          study.notes.length === 0 && shownError === null && <p className="hint-note">{T.noResult}</p>
        ) : (
          <GrrResultView outcome={shownOutcome} unit={unit} minNdc={minNdc} names={names} onShareImage={onShareImage} />
        )}
        <button type="button" className="button msa-memo-toggle" onClick={() => setMemo(!memo)}>
          {memo ? T.memoHide : T.memoShow}
        </button>
        {memo && <GrrMemo />}
      </div>
    </div>
  );
}

function GrrMemo() {
  return (
    <article className="msa-panel msa-memo" aria-label={T.memoTitle}>
      <h2 className="msa-panel__title">{T.memoTitle}</h2>
      {T.memo.map(([head, text]) => (
        <section key={head}>
          <h3>{head}</h3>
          <p>{text}</p>
        </section>
      ))}
      <a className="msa-memo__link" href="#/learn/grr">
        {T.memoLink}
      </a>
    </article>
  );
}
