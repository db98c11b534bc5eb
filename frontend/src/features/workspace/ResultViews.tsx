import { memo, useMemo, type ReactNode, type Ref } from "react";
import type { CapabilityModel, DetectResult, ModelCandidate, RuleHit } from "../../api/compute";
import type { SessionEvent } from "../../api/events";
import { AttributeChart } from "../../components/charts/AttributeChart";
import { ChartPair } from "../../components/charts/ChartPair";
import { DetectionChart } from "../../components/charts/DetectionChart";
import type { ChartHandle } from "../../components/charts/EChart";
import { Histogram } from "../../components/charts/Histogram";
import { ErrorNote } from "../../components/ErrorNote";
import { StatusBadge } from "../../components/StatusBadge";
import { computedDecimals } from "../../lib/format/decimals";
import { formatNumber, formatShort } from "../../lib/numbers";
import { candidateText, drawnModel, gradedIndex, modelFigures } from "../../lib/models";
import { statusLook } from "../../lib/status";
import type { Thresholds } from "../../api/config";
import { pointExplain, type Explain } from "./explain";
import type { Tolerances } from "./model";
import type { DetectorRead, DetectorTexts } from "./detector-params";
import { DetectorParams } from "./DetectorParams";
import type { AttributeComputed, Detection, DetectMode, VariableComputed } from "./use-computation";

const f2 = (v: number | null | undefined) => formatNumber(v, 2);
const f3 = (v: number | null | undefined) => formatNumber(v, 3);
const f4 = (v: number | null | undefined) => formatNumber(v, 4);

export function ruleLine(h: RuleHit, series: string): string {
  return `◆ ${h.rule} (${series}): ${h.desc} — точки ${h.indices.map((i) => i + 1).join(", ")}`;
}

function Figure({
  label,
  term,
  value,
  onExplain,
  alarm = false,
}: {
  label: string;
  term?: string;
  value: ReactNode;
  onExplain: (e: Explain) => void;
  alarm?: boolean;
}) {
  return (
    <div className="ws-figure">
      <dt>
        {term === undefined ? (
          label
        ) : (
          <button type="button" className="ws-term" onClick={() => onExplain({ kind: "term", term })}>
            {label}
          </button>
        )}
      </dt>
      <dd className={alarm ? "ws-figure__alarm" : undefined}>{value}</dd>
    </div>
  );
}

/** The capability model: its description and, compactly, every model tried. */
function ModelBlock({ model, candidates }: { model: CapabilityModel; candidates: readonly ModelCandidate[] }) {
  return (
    <section className="ws-model" aria-label="Модель распределения">
      <dl className="ws-model__figures">
        {modelFigures(model).map((f) => (
          <div key={f.label}>
            <dt>{f.label}</dt>
            <dd>{f.value}</dd>
          </div>
        ))}
      </dl>
      {candidates.length > 0 && (
        <details className="ws-model__candidates">
          <summary>Проверенные модели: {candidates.length}</summary>
          <ul>
            {candidates.map((c) => (
              <li key={c.model} className={c.model === model.model ? "ws-model__chosen" : undefined}>
                {c.model === model.model ? "✓ " : ""}
                {candidateText(c)}
              </li>
            ))}
          </ul>
        </details>
      )}
    </section>
  );
}

export interface VariableViewProps {
  computed: VariableComputed;
  unit: string;
  tolerances: Tolerances | null;
  /** The characteristic's decimals: the tolerance; levels and limits get one more. */
  decimals: number;
  thresholds: Thresholds | null;
  events: readonly SessionEvent[];
  showTolerances: boolean;
  labels: boolean;
  bins: number;
  onBins: (bins: number) => void;
  onShowTolerances: (on: boolean) => void;
  onLabels: (on: boolean) => void;
  onExplain: (e: Explain) => void;
  pairRef: Ref<ChartHandle>;
  histRef: Ref<ChartHandle>;
}

/** The variable chart's status, figures, rule hits, charts and detectors. */
export const VariableView = memo(function VariableView(props: VariableViewProps) {
  const {
    computed,
    unit,
    tolerances,
    decimals,
    thresholds,
    events,
    showTolerances,
    labels,
    bins,
    onBins,
    onShowTolerances,
    onLabels,
    onExplain,
    pairRef,
    histRef,
  } = props;
  const r = computed.result;
  const look = statusLook(r.status);
  const graded = gradedIndex(r);
  const model = useMemo(() => drawnModel(r.histogram, r.capabilityModel), [r.histogram, r.capabilityModel]);
  const centre = r.chartType === "XMR" ? "X̄" : "X̿";
  const R = r.rLabel;
  const outCount = r.outOfLimitsX.length + r.outOfLimitsR.length;
  const view = useMemo(
    () => ({
      unit,
      tolerances: showTolerances && tolerances !== null ? { usl: tolerances.usl, lsl: tolerances.lsl } : null,
      labels,
      events,
      decimals,
    }),
    [unit, showTolerances, tolerances, labels, events, decimals],
  );
  const fLevel = (v: number | null | undefined) => formatNumber(v, computedDecimals(decimals));
  const normality = r.normality.performed ? `${f3(r.normality.a2star)} ${r.normality.normal ? "✓" : "✗ > 0.752"}` : "—";
  const tol = tolerances;
  return (
    <section className="ws-result" aria-label="Результат">
      <button
        type="button"
        className="ws-status"
        title={`Статус процесса: ${look.label}${r.status === "" ? "" : `, ${graded.index} ${f2(graded.value)}`} — нажмите, чтобы понять почему`}
        onClick={() => onExplain({ kind: "status" })}
      >
        <StatusBadge level={r.status} cpk={graded.value} index={graded.index} thresholds={thresholds} withThreshold />
      </button>
      <h3 className="ws-subhead">Расчётный блок — сверить с картой</h3>
      <dl className="ws-figures">
        <Figure label={`${centre} (CL)`} term="cl" value={fLevel(r.xBar)} onExplain={onExplain} />
        <Figure label="σ̂" term="sigma" value={fLevel(r.sigmaHat)} onExplain={onExplain} />
        <Figure label={`${R}̄ (CL${R})`} term={R === "MR" ? "mr" : "cl"} value={fLevel(r.rBar)} onExplain={onExplain} />
        <Figure label="UCL(x)" term="limits" value={fLevel(r.uclX)} onExplain={onExplain} />
        <Figure label="LCL(x)" term="limits" value={fLevel(r.lclX)} onExplain={onExplain} />
        <Figure label={`UCL(${R})`} term="limits" value={fLevel(r.uclR)} onExplain={onExplain} />
        <Figure
          label={`LCL(${R})`}
          term="limits"
          value={r.lclR === null ? "нет" : fLevel(r.lclR)}
          onExplain={onExplain}
        />
        <Figure label="Cp" term="cp" value={f2(r.cp)} onExplain={onExplain} />
        <Figure label="Cpk" term="cpk" value={f2(r.cpk)} onExplain={onExplain} />
        <Figure label="Pp" value={f2(r.pp)} onExplain={onExplain} />
        <Figure label="Ppk" value={f2(r.ppk)} onExplain={onExplain} />
        <Figure label="ppm (ожид.)" value={f2(r.ppmExpected)} onExplain={onExplain} />
        <Figure label="Нормальность (A²*)" term="normality" value={normality} onExplain={onExplain} />
        <Figure
          label="Точек вне границ"
          term="stability"
          value={String(outCount)}
          alarm={outCount > 0}
          onExplain={onExplain}
        />
        <Figure
          label="Поле допуска"
          term="tol"
          value={
            tol === null || (tol.lsl === null && tol.usl === null)
              ? "—"
              : `${formatNumber(tol.lsl, decimals)} … ${formatNumber(tol.usl, decimals)}`
          }
          onExplain={onExplain}
        />
        <Figure label="Тип · точек" value={`${r.chartType} n=${r.n} · ${r.xValues.length}`} onExplain={onExplain} />
      </dl>
      {r.capabilityModel !== undefined && <ModelBlock model={r.capabilityModel} candidates={r.candidates ?? []} />}
      {(r.ruleHitsX.length > 0 || r.ruleHitsR.length > 0) && (
        <ul className="ws-rules">
          {r.ruleHitsX.map((h) => (
            <li key={`x${h.rule}`}>{ruleLine(h, "X")}</li>
          ))}
          {r.ruleHitsR.map((h) => (
            <li key={`r${h.rule}`}>{ruleLine(h, R)}</li>
          ))}
        </ul>
      )}
      <div className="ws-switches">
        <label className="ws-check">
          <input type="checkbox" checked={showTolerances} onChange={(e) => onShowTolerances(e.target.checked)} />
          Показывать границы поля допуска (USL/LSL)
        </label>
        <label className="ws-check">
          <input type="checkbox" checked={labels} onChange={(e) => onLabels(e.target.checked)} />
          Подписи значений точек
        </label>
      </div>
      <div className="ws-chart" data-chart="pair">
        <ChartPair
          ref={pairRef}
          data={r}
          view={view}
          onPoint={(i) => onExplain(pointExplain(i, r.outOfLimitsX, r.ruleHitsX))}
        />
      </div>
      <label className="ws-bins">
        Гистограмма · число бинов (0 — авто, Стёрджес):
        <input
          className="ws-input ws-input--short"
          inputMode="numeric"
          placeholder={String(r.histogram.binCount)}
          value={bins === 0 ? "" : String(bins)}
          onChange={(e) => {
            const v = Number(e.target.value.replace(",", "."));
            onBins(Number.isFinite(v) ? Math.max(0, Math.trunc(v)) : 0);
          }}
        />
      </label>
      <div className="ws-chart" data-chart="histogram">
        <Histogram
          ref={histRef}
          data={r.histogram}
          unit={unit}
          tolerances={view.tolerances}
          decimals={decimals}
          model={model}
        />
      </div>
    </section>
  );
});

const LEVEL_LABEL: Record<string, string> = { P: "p̄ (уровень несоотв.)", NP: "p̄", C: "c̄", U: "ū" };

export interface AttributeViewProps {
  computed: AttributeComputed;
  labels: boolean;
  onLabels: (on: boolean) => void;
  onExplain: (e: Explain) => void;
  chartRef: Ref<ChartHandle>;
}

export const AttributeView = memo(function AttributeView({
  computed,
  labels,
  onLabels,
  onExplain,
  chartRef,
}: AttributeViewProps) {
  const a = computed.result.attribute;
  const outSet = new Set(a.outOfLimits);
  return (
    <section className="ws-result" aria-label="Результат">
      <h3 className="ws-subhead">Атрибутивный контроль · {a.chartType}-карта (ТЗ §4.10)</h3>
      <dl className="ws-figures">
        <Figure label="CL" term="cl" value={f4(a.cl)} onExplain={onExplain} />
        <Figure label={LEVEL_LABEL[a.chartType] ?? a.chartType} value={f4(a.capabilityP)} onExplain={onExplain} />
        <Figure label="Выборок" value={String(a.points.length)} onExplain={onExplain} />
        <Figure
          label="Точек вне границ"
          term="stability"
          value={String(a.outOfLimits.length)}
          alarm={a.outOfLimits.length > 0}
          onExplain={onExplain}
        />
      </dl>
      {a.ruleHits.length > 0 && (
        <ul className="ws-rules">
          {a.ruleHits.map((h) => (
            <li key={h.rule}>{ruleLine(h, a.chartType)}</li>
          ))}
        </ul>
      )}
      <div className="ws-switches">
        <label className="ws-check">
          <input type="checkbox" checked={labels} onChange={(e) => onLabels(e.target.checked)} />
          Подписи значений точек
        </label>
      </div>
      <div className="ws-chart" data-chart="attribute">
        <AttributeChart
          ref={chartRef}
          data={a}
          labels={labels}
          onPoint={(i) =>
            onExplain(
              outSet.has(i)
                ? { kind: "out", points: a.outOfLimits.map((k) => k + 1) }
                : { kind: "term", term: "special-cause" },
            )
          }
        />
      </div>
    </section>
  );
});

export interface DetectionBlockProps {
  mode: DetectMode;
  onMode: (m: DetectMode) => void;
  nominal: number | null;
  useNominal: boolean;
  onUseNominal: (on: boolean) => void;
  detection: Detection;
  unit: string;
  /** The characteristic's decimals; the target μ₀ gets one more. */
  decimals: number;
  /** The typed parameters of the detectors and what was read from them for the mode shown. */
  detectorTexts: DetectorTexts;
  onDetectorTexts: (t: DetectorTexts) => void;
  detectorRead: DetectorRead | null;
}

function signalsText(d: DetectResult, mode: "ewma" | "cusum", decimals: number): string {
  const signals = mode === "ewma" ? d.ewma.signals : d.cusum.signals;
  if (signals.length === 0) {
    return "Сигналов нет — устойчивого малого смещения не обнаружено.";
  }
  return `Сигнал смещения: точки ${signals.map((i) => i + 1).join(", ")} — процесс уплыл от μ₀ = ${formatNumber(d.target, computedDecimals(decimals))}.`;
}

const MODES: [DetectMode, string][] = [
  ["off", "Выкл"],
  ["ewma", "EWMA"],
  ["cusum", "CUSUM"],
];

export function DetectionBlock({
  mode,
  onMode,
  nominal,
  useNominal,
  onUseNominal,
  detection,
  unit,
  decimals,
  detectorTexts,
  onDetectorTexts,
  detectorRead,
}: DetectionBlockProps) {
  return (
    <section className="ws-detect" aria-label="Ранняя детекция">
      <div className="ws-detect__bar">
        <span>Ранняя детекция (малые смещения, §4.15):</span>
        {MODES.map(([m, label]) => (
          <button
            key={m}
            type="button"
            className="button ws-toggle"
            aria-pressed={mode === m}
            onClick={() => onMode(m)}
          >
            {label}
          </button>
        ))}
        {nominal !== null && (
          <label className="ws-check">
            <input type="checkbox" checked={useNominal} onChange={(e) => onUseNominal(e.target.checked)} />
            цель μ₀ = номинал ({formatShort(nominal)})
          </label>
        )}
      </div>
      {mode !== "off" && detectorRead !== null && (
        <DetectorParams mode={mode} texts={detectorTexts} onTexts={onDetectorTexts} read={detectorRead} />
      )}
      {mode !== "off" && detection.state === "failed" && <ErrorNote message={detection.message} />}
      {mode !== "off" && detection.state === "ready" && (
        <>
          <p className="ws-detect__verdict">{signalsText(detection.result, mode, decimals)}</p>
          <div className="ws-chart" data-chart="detection">
            {mode === "ewma" ? (
              <DetectionChart mode="ewma" data={detection.result.ewma} unit={unit} />
            ) : (
              <DetectionChart mode="cusum" data={detection.result.cusum} unit={unit} />
            )}
          </div>
        </>
      )}
    </section>
  );
}
