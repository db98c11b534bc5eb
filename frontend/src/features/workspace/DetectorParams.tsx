// The entered parameters of the shown detector and what they cost: the
// average run lengths in control and after a shift of one sigma.
import { useApi } from "../../api/context";
import { ErrorNote } from "../../components/ErrorNote";
import { RUN_LENGTH_SIGMA_HINT, runLengthText } from "../../lib/run-length";
import type { DetectorRead, DetectorTexts } from "./detector-params";
import { useDetectorRunLengths } from "./use-detector-run-lengths";

const FIELDS = {
  ewma: [
    ["lambda", "λ (вес новой точки)"],
    ["l", "L (ширина границ, σ статистики)"],
  ],
  cusum: [
    ["k", "k (допуск, σ)"],
    ["h", "h (порог, σ)"],
  ],
} as const;

/** What the run lengths of each detector assume about its limits and start. */
const ASSUMES = {
  ewma: "Границы — как на карте: узкие в начале и расширяющиеся к L·σ·√(λ/(2−λ)); z начинается с цели.",
  cusum: "Двусторонняя CUSUM: обе суммы начинаются с нуля, сигнал — когда одна из них превышает h·σ.",
} as const;

export interface DetectorParamsProps {
  mode: "ewma" | "cusum";
  texts: DetectorTexts;
  onTexts: (t: DetectorTexts) => void;
  /** The parameters read from the texts, or the first wrong one. */
  read: DetectorRead;
}

export function DetectorParams({ mode, texts, onTexts, read }: DetectorParamsProps) {
  const api = useApi();
  const figures = useDetectorRunLengths(api, "params" in read ? read.params : null);
  return (
    <div className="ws-detect__params">
      <div className="ws-detect__bar">
        {FIELDS[mode].map(([key, label]) => (
          <label key={key} className="ws-bins">
            {label}
            <input
              className="ws-input ws-input--short"
              inputMode="decimal"
              value={texts[key]}
              aria-invalid={"error" in read && read.field === key ? true : undefined}
              onChange={(e) => onTexts({ ...texts, [key]: e.target.value })}
            />
          </label>
        ))}
      </div>
      {"error" in read ? (
        <ErrorNote message={read.error} />
      ) : figures.state === "failed" ? (
        <ErrorNote message={figures.message} />
      ) : (
        figures.state === "ready" &&
        figures.kind === mode && (
          <p className="ws-detect__arl">
            {`ARL₀ / ARL(1σ): ${runLengthText(figures.figures.arl0, figures.figures.arl1)}. ${ASSUMES[mode]}`}
          </p>
        )
      )}
      <p className="field__hint">{RUN_LENGTH_SIGMA_HINT}</p>
    </div>
  );
}
