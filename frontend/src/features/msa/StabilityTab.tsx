import { useMemo, useState } from "react";
import { errorMessage } from "../../api/client";
import { useApi } from "../../api/context";
import { stability, type StabilityResult, type StabilitySignal } from "../../api/msa";
import { ErrorNote } from "../../components/ErrorNote";
import { formatNumber, formatShort } from "../../lib/numbers";
import { CellGrid } from "./CellGrid";
import { Chart } from "./Chart";
import { readStabDraft, STAB_DRAFT_KEY, type StabDraft } from "./draft";
import { useLocalDraft } from "./use-local-draft";
import type { EChartsCoreOption } from "./echarts";
import { checkStability } from "./stability-input";
import { T } from "./texts";

const START_GROUPS = 20;
const DEFAULT_TRIALS = 3;
const DRAFT_DELAY_MS = 400;

const blank = (groups: number, trials: number) => new Array<string>(groups * trials).fill("");

/** "Верхняя карта · <desc> (правило <rule>) — точки 1, 2"; range points of X-MR count from 2. */
export function signalLine(s: StabilitySignal, xmr: boolean): string {
  const first = s.series === "R" && xmr ? 2 : 1;
  return (
    (s.series === "X" ? T.signalUpper : T.signalRange) +
    " · " +
    s.desc +
    (s.rule === "LIMIT" ? "" : T.signalRule(s.rule)) +
    T.signalPoints +
    s.indices.map((i) => i + first).join(", ")
  );
}

interface Shown {
  result: StabilityResult;
  reference: string;
  unit: string;
}

export function StabilityTab() {
  const api = useApi();
  const [draft] = useState<StabDraft | null>(() => readStabDraft());
  const [trials, setTrials] = useState(() => draft?.trials ?? DEFAULT_TRIALS);
  const [cells, setCells] = useState<string[]>(() =>
    draft !== null && draft.cells.length >= 2 * draft.trials ? draft.cells : blank(START_GROUPS, trials),
  );
  const [touched, setTouched] = useState<Set<number>>(() => new Set(draft === null ? [] : draft.cells.keys()));
  const [reference, setReference] = useState(draft?.reference ?? "");
  const [unit, setUnit] = useState(draft?.unit ?? "мм");
  const [errors, setErrors] = useState<string[]>([]);
  const [shown, setShown] = useState<Shown | null>(null);
  const [busy, setBusy] = useState(false);

  // The local draft: 400 ms after a change, and when the section or the page is left.
  const current = useMemo(() => ({ trials, cells, reference, unit }), [trials, cells, reference, unit]);
  useLocalDraft(STAB_DRAFT_KEY, current, DRAFT_DELAY_MS);

  const hasData = cells.some((c) => c.trim() !== "");
  const groups = cells.length / trials;

  function changeTrials(next: number) {
    if (next === trials) {
      return;
    }
    if (hasData && !window.confirm(T.stabConfirmTrials)) {
      return;
    }
    setTrials(next);
    setCells(blank(START_GROUPS, next));
    setTouched(new Set());
  }

  function removeGroup() {
    if (groups <= 2) {
      return;
    }
    const last = cells.slice(-trials);
    if (last.some((c) => c.trim() !== "") && !window.confirm(T.confirmRemoveGroup(groups))) {
      return;
    }
    setCells(cells.slice(0, -trials));
  }

  function clear() {
    if (hasData && !window.confirm(T.confirmClear)) {
      return;
    }
    setCells(blank(START_GROUPS, trials));
    setTouched(new Set());
  }

  async function run() {
    const checked = checkStability(cells, trials, reference);
    if (!checked.ok) {
      setErrors(checked.errors);
      return;
    }
    setErrors([]);
    setBusy(true);
    try {
      const result = await stability(api, checked.body);
      setShown({ result, reference: reference.trim(), unit: unit.trim() });
    } catch (e) {
      setShown(null);
      setErrors([T.stabFailed(errorMessage(e))]);
    } finally {
      setBusy(false);
    }
  }

  const headers = Array.from({ length: trials }, (_, i) => `${i + 1}`);

  return (
    <div className="msa-stab">
      <div className="msa-stab__main">
        <section className="msa-panel" aria-label={T.stabTitle}>
          <h2 className="msa-panel__title">{T.stabTitle}</h2>
          <div className="msa-row">
            <label className="msa-field">
              <span>{T.stabTrials}</span>
              <select value={trials} onChange={(e) => changeTrials(Number(e.target.value))}>
                {[1, 2, 3, 4, 5, ...(trials > 5 ? [trials] : [])].map((r) => (
                  <option key={r} value={r}>
                    {r === 1 ? `1${T.stabXmr}` : r}
                  </option>
                ))}
              </select>
            </label>
            <label className="msa-field msa-field--ref">
              <span>{T.stabReference}</span>
              <input
                inputMode="decimal"
                value={reference}
                placeholder={T.stabReferencePlaceholder}
                onChange={(e) => setReference(e.target.value)}
              />
            </label>
            <label className="msa-field msa-field--short">
              <span>{T.unit}</span>
              <input value={unit} placeholder={T.unitPlaceholder} onChange={(e) => setUnit(e.target.value)} />
            </label>
          </div>
          <p className="hint-note">{T.stabHint}</p>
          <div className="msa-row">
            <button type="button" className="button button--primary" disabled={busy} onClick={() => void run()}>
              {busy ? "…" : T.run}
            </button>
          </div>
          {errors.length > 0 && (
            <div className="msa-notes">
              {errors.map((e) => (
                <ErrorNote key={e} message={e} />
              ))}
            </div>
          )}
        </section>
        <div className="msa-result" aria-live="polite">
          {shown === null ? <StabilityWhy /> : <StabilityView shown={shown} />}
        </div>
      </div>
      <section className="msa-panel msa-stab__grid" aria-label={T.stabGrid}>
        <h2 className="msa-panel__title">{T.stabGrid}</h2>
        <CellGrid
          label={T.stabGrid}
          rowHead={T.stabGroup}
          headers={headers}
          cells={cells}
          touched={touched}
          grow
          onChange={(next, written) => {
            setCells(next);
            if (written.length > 0) {
              setTouched(new Set([...touched, ...written]));
            }
          }}
          onTouch={(i) => setTouched(new Set([...touched, i]))}
        />
        <div className="msa-row msa-row--center">
          <button type="button" className="button" onClick={() => setCells([...cells, ...blank(1, trials)])}>
            {T.addGroup}
          </button>
          <button type="button" className="button" disabled={groups <= 2} onClick={removeGroup}>
            {T.removeGroup}
          </button>
          <button type="button" className="button" onClick={clear}>
            {T.clear}
          </button>
          <span className="hint-note">{T.pasteHint}</span>
        </div>
      </section>
    </div>
  );
}

function StabilityWhy() {
  return (
    <section className="msa-panel msa-memo" aria-label={T.stabWhyTitle}>
      <h2 className="msa-panel__title">{T.stabWhyTitle}</h2>
      {T.stabWhy.map((p) => (
        <p key={p}>{p}</p>
      ))}
    </section>
  );
}

function StabilityView({ shown }: { shown: Shown }) {
  const { result: r, reference, unit } = shown;
  const c = r.chart;
  const xmr = r.trialsPerGroup === 1;
  const refLine =
    r.reference !== undefined && r.reference !== null
      ? T.stabReferenceLine(reference !== "" ? reference : formatShort(r.reference), unit)
      : "";
  return (
    <div className="msa-result">
      <div className="msa-card" data-stable={r.stable}>
        <div className="msa-verdict" data-stable={r.stable}>
          {r.stable ? `● ${T.stable}` : `■ ${T.unstable}`}
        </div>
        <div className="msa-card__tag">{T.stabScheme(r.groupCount, r.trialsPerGroup) + refLine}</div>
      </div>
      {!r.schemeOk && <p className="msa-warn">{T.fewGroups(r.groupCount)}</p>}
      {r.signals.length > 0 ? (
        <section className="msa-panel" aria-label={T.signalsTitle}>
          <h3 className="msa-panel__title">{T.signalsTitle}</h3>
          <ul className="msa-signals">
            {r.signals.map((s, i) => (
              <li key={i}>{signalLine(s, xmr)}</li>
            ))}
          </ul>
          <p className="hint-note">{T.signalMeaning}</p>
        </section>
      ) : (
        <p className="hint-note">{T.noSignals}</p>
      )}
      <section className="msa-panel" aria-label={T.figures}>
        <h3 className="msa-panel__title">{T.figures}</h3>
        <dl className="msa-ms">
          <div>
            <dt>{xmr ? "X̄ (CL)" : "X̿ (CL)"}</dt>
            <dd>{formatNumber(c.xBar, 4)}</dd>
          </div>
          <div>
            <dt>UCL(x)</dt>
            <dd>{formatNumber(c.uclX, 4)}</dd>
          </div>
          <div>
            <dt>LCL(x)</dt>
            <dd>{formatNumber(c.lclX, 4)}</dd>
          </div>
          <div>
            <dt>{`${c.rLabel}̄ (CL)`}</dt>
            <dd>{formatNumber(c.rBar, 4)}</dd>
          </div>
          <div>
            <dt>{`UCL(${c.rLabel})`}</dt>
            <dd>{formatNumber(c.uclR, 4)}</dd>
          </div>
          <div>
            <dt>σ̂</dt>
            <dd>{formatNumber(c.sigmaHat, 4)}</dd>
          </div>
        </dl>
      </section>
      <StabilityCharts r={r} unit={unit} />
      <p className="hint-note">{T.stabNote}</p>
    </div>
  );
}

function StabilityCharts({ r, unit }: { r: StabilityResult; unit: string }) {
  const option = useMemo<EChartsCoreOption>(() => stabilityOption(r, unit), [r, unit]);
  return <Chart option={option} height={420} label={r.trialsPerGroup === 1 ? T.upperXmr : T.upperXr} />;
}

function stabilityOption(r: StabilityResult, unit: string): EChartsCoreOption {
  const c = r.chart;
  const xmr = r.trialsPerGroup === 1;
  const n = c.xValues.length;
  const cats = Array.from({ length: n }, (_, i) => String(i + 1));
  const hitsX = new Set(r.signals.filter((s) => s.series === "X" && s.rule !== "LIMIT").flatMap((s) => s.indices));
  const hitsR = new Set(r.signals.filter((s) => s.series === "R" && s.rule !== "LIMIT").flatMap((s) => s.indices));
  const outX = new Set(c.outOfLimitsX);
  const outR = new Set(c.outOfLimitsR);
  const marker = (out: boolean, hit: boolean, big: boolean) =>
    out
      ? {
          symbol: "path://M-1,-1L1,1M1,-1L-1,1",
          symbolSize: big ? 12 : 11,
          itemStyle: { borderColor: "#C0392B", borderWidth: 2.5, color: "#C0392B" },
        }
      : hit
        ? {
            symbol: "triangle",
            symbolRotate: 180,
            symbolSize: big ? 11 : 10,
            itemStyle: { color: "#fff", borderColor: "#E0982E", borderWidth: 2 },
          }
        : { symbol: "circle", symbolSize: big ? 7 : 6, itemStyle: { color: "#2E3440" } };
  const limit = (value: number | null, name: string, solid = false) =>
    value === null
      ? null
      : {
          yAxis: value,
          lineStyle: {
            color: solid ? "#111111" : "#2F5DA8",
            type: solid ? "solid" : "dashed",
            width: solid ? 2.5 : 1.5,
          },
          label: { formatter: `${name} ${formatNumber(value, 3)}`, position: "insideEndTop", fontSize: 11 },
        };
  const range = (values: number[], extra: number[]) => {
    const all = [...values, ...extra];
    const lo = Math.min(...all);
    const hi = Math.max(...all);
    const pad = (hi - lo || Math.abs(hi) || 1) * 0.08;
    return { min: lo - pad, max: hi + pad };
  };
  const rStart = xmr ? 1 : 0;
  const rData: (number | null)[] = cats.map((_, i) => (i < rStart ? null : (c.rValues[i - rStart] ?? null)));
  const up = range(c.xValues, [c.xBar, c.uclX, c.lclX]);
  const rMax = Math.max(...c.rValues, c.uclR, c.rBar) * 1.1 || 1;
  const fmt = (v: number) => formatNumber(v, 3);
  return {
    animation: false,
    tooltip: { trigger: "axis", valueFormatter: (v: number) => fmt(v) },
    axisPointer: { link: [{ xAxisIndex: "all" }] },
    grid: [
      { left: 64, right: 24, top: 30, height: "46%" },
      { left: 64, right: 24, top: "64%", bottom: 44 },
    ],
    xAxis: [
      { type: "category", data: cats, gridIndex: 0, axisLabel: { show: false } },
      { type: "category", data: cats, gridIndex: 1, name: T.groupAxis, nameLocation: "middle", nameGap: 26 },
    ],
    yAxis: [
      {
        type: "value",
        gridIndex: 0,
        ...up,
        name: (xmr ? T.upperXmr : T.upperXr) + (unit !== "" ? `, ${unit}` : ""),
        nameTextStyle: { align: "left", fontWeight: 600 },
        axisLabel: { formatter: fmt, showMinLabel: false, showMaxLabel: false },
      },
      {
        type: "value",
        gridIndex: 1,
        min: 0,
        max: rMax,
        name: `Карта размахов (${c.rLabel})`,
        nameTextStyle: { align: "left", fontWeight: 600 },
        axisLabel: { formatter: fmt, showMaxLabel: false },
      },
    ],
    series: [
      {
        type: "line",
        xAxisIndex: 0,
        yAxisIndex: 0,
        showAllSymbol: true,
        lineStyle: { color: "#2E3440", width: 1.5 },
        data: c.xValues.map((v, i) => ({ value: v, ...marker(outX.has(i), hitsX.has(i), true) })),
        markLine: {
          symbol: "none",
          silent: true,
          precision: 10,
          data: [limit(c.uclX, "UCL"), limit(c.xBar, "CL", true), limit(c.lclX, "LCL")].filter((x) => x !== null),
        },
      },
      {
        type: "line",
        xAxisIndex: 1,
        yAxisIndex: 1,
        showAllSymbol: true,
        lineStyle: { color: "#2E3440", width: 1.5 },
        connectNulls: false,
        data: rData.map((v, i) =>
          v === null ? null : { value: v, ...marker(outR.has(i - rStart), hitsR.has(i - rStart), false) },
        ),
        markLine: {
          symbol: "none",
          silent: true,
          precision: 10,
          data: [limit(c.uclR, "UCL"), limit(c.rBar, "CL", true), limit(c.lclR, "LCL")].filter((x) => x !== null),
        },
      },
    ],
  };
}
