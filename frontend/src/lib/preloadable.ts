import { createElement, use, type ComponentType } from "react";

/**
 * A component whose code is loaded on demand and can be fetched ahead of its
 * first use. Once fetched it renders at once: a lazy component would still
 * show its Suspense fallback first, and React holds such a fallback on the
 * screen for a while before the content replaces it.
 */
export function preloadable<P extends object, M>(load: () => Promise<M & { default: ComponentType<P> }>) {
  let loaded: ComponentType<P> | null = null;
  let pending: Promise<M> | null = null;
  /** Fetches the code once; resolves with its module. */
  const preload = (): Promise<M> =>
    (pending ??= load().then(
      (m) => {
        loaded = m.default;
        return m;
      },
      (e: unknown) => {
        pending = null; // the next use tries again
        throw e;
      },
    ));
  function Preloaded(props: P) {
    if (loaded === null) {
      use(preload());
    }
    return createElement(loaded as ComponentType<P>, props);
  }
  return { Component: Preloaded, preload };
}
