import { useEffect, useRef, useState } from "react";
import { followSize } from "../../components/charts/follow-size";
import type { EChartsCoreOption } from "./echarts";

/** Gives the drawn chart as a PNG data URL. */
export type ChartImage = () => string | undefined;

interface ChartProps {
  option: EChartsCoreOption;
  height: number;
  label: string;
  /** Called once the chart is drawn, with the way to take its picture. */
  onImage?: (image: ChartImage) => void;
}

interface Drawn {
  setOption(o: EChartsCoreOption, notMerge: boolean): void;
  resize(): void;
  dispose(): void;
  getDataURL(o: object): string;
}

/** One ECharts canvas; the library is loaded with the first chart drawn. */
export function Chart({ option, height, label, onImage }: ChartProps) {
  const box = useRef<HTMLDivElement>(null);
  const chart = useRef<Drawn | null>(null);
  const [ready, setReady] = useState(false);

  useEffect(() => {
    let live = true;
    let stopFollowing = () => {};
    import("./echarts").then(
      ({ echarts }) => {
        const el = box.current;
        if (!live || el === null) {
          return;
        }
        try {
          const c = echarts.init(el);
          chart.current = c;
          stopFollowing = followSize(el, c);
          setReady(true);
        } catch (e) {
          // Without a canvas the figures beside the chart stay readable.
          console.warn("график не построен:", e);
        }
      },
      (e: unknown) => console.warn("график не загружен:", e),
    );
    return () => {
      live = false;
      stopFollowing();
      chart.current?.dispose();
      chart.current = null;
    };
  }, []);

  useEffect(() => {
    if (ready) {
      chart.current?.setOption(option, true);
    }
  }, [option, ready]);

  useEffect(() => {
    if (ready && onImage !== undefined) {
      onImage(() => chart.current?.getDataURL({ type: "png", pixelRatio: 2, backgroundColor: "#fff" }));
    }
  }, [ready, onImage]);

  return <div ref={box} className="msa-chart" role="img" aria-label={label} style={{ height }} />;
}
