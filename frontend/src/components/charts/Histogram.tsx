import { useMemo, type Ref } from "react";
import { EChart, type ChartHandle } from "./EChart";
import { histogramOption, HIST_TITLE, type HistogramData } from "./other-options";
import type { ToleranceLines } from "./pair-option";
import "./charts.css";

interface HistogramProps {
  data: HistogramData;
  unit: string;
  tolerances: ToleranceLines | null;
  /** The characteristic's decimals (tolerance labels; bin edges get one more). */
  decimals: number;
  /** A fitted model's density drawn instead of the normal curve. */
  model?: { title: string; curve: readonly { x: number; y: number }[] } | null;
  ref?: Ref<ChartHandle>;
}

export function Histogram({ data, unit, tolerances, decimals, model = null, ref }: HistogramProps) {
  const option = useMemo(
    () => histogramOption(data, unit, tolerances, decimals, model),
    [data, unit, tolerances, decimals, model],
  );
  if ((data.bins ?? []).length === 0) {
    return <p className="chart-empty">Недостаточно данных для гистограммы.</p>;
  }
  return <EChart ref={ref} option={option} height={300} label={HIST_TITLE(unit, data.binCount)} />;
}
