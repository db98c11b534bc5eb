import { useMemo, type Ref } from "react";
import { EChart, type ChartHandle } from "./EChart";
import { attributeOption, ATTRIBUTE_TITLES, type AttributeChartData } from "./other-options";
import "./charts.css";

interface AttributeChartProps {
  data: AttributeChartData;
  labels: boolean;
  onPoint?: (index: number) => void;
  ref?: Ref<ChartHandle>;
}

export function AttributeChart({ data, labels, onPoint, ref }: AttributeChartProps) {
  const option = useMemo(() => attributeOption(data, labels), [data, labels]);
  return (
    <EChart
      ref={ref}
      option={option}
      height={360}
      label={ATTRIBUTE_TITLES[data.chartType] ?? data.chartType}
      onClick={(series, _i, value) => {
        if (series.startsWith("p-") && Array.isArray(value)) {
          onPoint?.(Number(value[0]));
        }
      }}
    />
  );
}
