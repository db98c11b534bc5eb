import { useMemo, type Ref } from "react";
import { EChart, type ChartHandle } from "./EChart";
import { pairOption, upperTitle, UPPER_POINTS, type PairData, type PairView } from "./pair-option";
import "./charts.css";

interface ChartPairProps {
  data: PairData;
  view: PairView;
  /** A point of the upper chart was clicked (index from 0). */
  onPoint?: (index: number) => void;
  ref?: Ref<ChartHandle>;
}

/** The upper chart of the plotted values and the lower chart of their ranges. */
export function ChartPair({ data, view, onPoint, ref }: ChartPairProps) {
  const option = useMemo(() => pairOption(data, view), [data, view]);
  return (
    <EChart
      ref={ref}
      option={option}
      height={440}
      label={`${upperTitle(data.chartType)}, ${view.unit}`}
      onClick={(series, _i, value) => {
        if ((UPPER_POINTS as readonly string[]).includes(series) && Array.isArray(value)) {
          onPoint?.(Number(value[0]) - 1);
        }
      }}
    />
  );
}
