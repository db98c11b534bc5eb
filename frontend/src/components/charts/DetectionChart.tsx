import { useMemo } from "react";
import { EChart } from "./EChart";
import { cusumOption, ewmaOption, type CusumData, type EwmaData } from "./other-options";
import "./charts.css";

type DetectionChartProps =
  { mode: "ewma"; data: EwmaData; unit: string } | { mode: "cusum"; data: CusumData; unit: string };

/** The EWMA or CUSUM detector over the plotted series. */
export function DetectionChart(props: DetectionChartProps) {
  const option = useMemo(
    () => (props.mode === "ewma" ? ewmaOption(props.data, props.unit) : cusumOption(props.data, props.unit)),
    [props.mode, props.data, props.unit],
  );
  return <EChart option={option} height={280} label={props.mode === "ewma" ? "EWMA" : "CUSUM"} />;
}
