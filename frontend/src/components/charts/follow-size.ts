/** What a chart needs to follow its box. */
interface Resizable {
  resize(): void;
}

/**
 * Redraws the chart whenever its box changes size; returns the way to stop.
 * The observer also reports the size the chart was created with: a redraw
 * then would only repeat the first drawing, so it is skipped.
 */
export function followSize(el: HTMLElement, chart: Resizable): () => void {
  if (typeof ResizeObserver === "undefined") {
    return () => {};
  }
  let width = el.clientWidth;
  let height = el.clientHeight;
  const observer = new ResizeObserver(() => {
    if (el.clientWidth !== width || el.clientHeight !== height) {
      width = el.clientWidth;
      height = el.clientHeight;
      chart.resize();
    }
  });
  observer.observe(el);
  return () => observer.disconnect();
}
