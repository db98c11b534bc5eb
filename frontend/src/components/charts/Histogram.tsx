import { useMemo, type Ref } from "react";
import { EChart, type ChartHandle } from "./EChart";
import { histogramOption, HIST_TITLE, type HistogramData } from "./other-options";
import "./charts.css";

interface HistogramProps {
  data: HistogramData;
  unit: string;
  tolerances: { usl: number; lsl: number } | null;
  /** The characteristic's decimals (tolerance labels; bin edges get one more). */
  decimals: number;
  ref?: Ref<ChartHandle>;
}

export function Histogram({ data, unit, tolerances, decimals, ref }: HistogramProps) {
  const option = useMemo(() => histogramOption(data, unit, tolerances, decimals), [data, unit, tolerances, decimals]);
  if ((data.bins ?? []).length === 0) {
    return <p className="chart-empty">Недостаточно данных для гистограммы.</p>;
  }
  return <EChart ref={ref} option={option} height={300} label={HIST_TITLE(unit, data.binCount)} />;
}
