import { preloadable } from "../../lib/preloadable";

/** The drawn part of a protocol, with the charting code. */
export const StudyCharts = preloadable(() => import("./StudyCharts"));

/** Fetches the charting code and warms it up while the list is read, so that the first protocol opens as fast as the next. */
export function prepareStudyCharts(): void {
  StudyCharts.preload()
    .then((m) => m.warmUpCharts())
    .catch(() => {}); // opening a protocol loads it again and shows what failed
}
