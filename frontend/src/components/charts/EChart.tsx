import { useEffect, useImperativeHandle, useRef, type Ref } from "react";
import { echarts, type ChartOption } from "./echarts";
import { followSize } from "./follow-size";

/** What a drawn chart offers its screen. */
export interface ChartHandle {
  /** The chart as a PNG data URL on white; "" when it is not drawn. */
  png: () => string;
}

interface EChartProps {
  option: ChartOption;
  height: number;
  /** The index of a clicked data point and the series' id. */
  onClick?: (seriesId: string, dataIndex: number, value: unknown) => void;
  label: string;
  ref?: Ref<ChartHandle>;
}

/** One ECharts instance in a block of the given height; follows the block's width. */
export function EChart({ option, height, onClick, label, ref }: EChartProps) {
  const box = useRef<HTMLDivElement>(null);
  const chart = useRef<ReturnType<typeof echarts.init> | null>(null);
  const clickRef = useRef(onClick);
  useEffect(() => {
    clickRef.current = onClick;
  });

  useEffect(() => {
    const el = box.current;
    if (el === null) {
      return;
    }
    const c = echarts.init(el, null, { renderer: "canvas" });
    chart.current = c;
    c.on("click", (p) => {
      const params = p as { seriesId?: string; dataIndex?: number; value?: unknown };
      if (params.seriesId !== undefined && params.dataIndex !== undefined) {
        clickRef.current?.(params.seriesId, params.dataIndex, params.value);
      }
    });
    const stopFollowing = followSize(el, c);
    return () => {
      stopFollowing();
      c.dispose();
      chart.current = null;
    };
  }, []);

  useEffect(() => {
    chart.current?.setOption(option, { notMerge: true, lazyUpdate: true });
  }, [option]);

  useImperativeHandle(ref, () => ({
    png: () => {
      const c = chart.current;
      if (c === null) {
        return "";
      }
      try {
        return c.getDataURL({ type: "png", pixelRatio: 2, backgroundColor: "#fff" });
      } catch {
        return "";
      }
    },
  }));

  return <div ref={box} className="echart" role="img" aria-label={label} style={{ height }} />;
}
