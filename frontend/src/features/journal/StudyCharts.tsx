// The drawn part of a protocol: the chart pair and histogram of a control
// chart, or the attribute chart. Loaded on demand by the journal, so that
// the charting code arrives only when a protocol is opened.
import { useImperativeHandle, useMemo, useRef, type Ref } from "react";
import { AttributeChart } from "../../components/charts/AttributeChart";
import { ChartPair } from "../../components/charts/ChartPair";
import type { ChartHandle } from "../../components/charts/EChart";
import { Histogram } from "../../components/charts/Histogram";
import type { ChartImages } from "./export";
import type { AttributeView, VariableView } from "./study";

export interface ImagesHandle {
  /** PNG data URLs of the drawn charts; empty texts for what is not drawn. */
  images: () => ChartImages;
}

interface StudyChartsProps {
  view: VariableView | AttributeView;
  ref?: Ref<ImagesHandle>;
}

export default function StudyCharts({ view, ref }: StudyChartsProps) {
  const first = useRef<ChartHandle>(null);
  const second = useRef<ChartHandle>(null);
  useImperativeHandle(ref, () => ({
    images: () => ({ chart: first.current?.png() ?? "", histogram: second.current?.png() ?? "" }),
  }));
  const pairView = useMemo(
    () =>
      view.kind === "variable"
        ? { unit: view.unit, tolerances: view.tolerances, labels: false, events: view.events, decimals: view.decimals }
        : null,
    [view],
  );

  if (view.kind === "attribute") {
    return (
      <div className="jr-chart" data-chart="attribute">
        <AttributeChart ref={first} data={view.chart} labels={false} />
      </div>
    );
  }
  return (
    <>
      <div className="jr-chart" data-chart="pair">
        {pairView !== null && <ChartPair ref={first} data={view.pair} view={pairView} />}
      </div>
      <div className="jr-chart" data-chart="histogram">
        <Histogram
          ref={second}
          data={view.histogram}
          unit={view.unit}
          tolerances={view.tolerances}
          decimals={view.decimals}
          model={view.model}
        />
      </div>
    </>
  );
}

export { warmUpCharts } from "../../components/charts/warm-up";
