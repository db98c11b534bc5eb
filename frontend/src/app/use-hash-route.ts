import { useCallback, useEffect, useState } from "react";
import { parseRoute, routeHash, type Route } from "./routes";

export interface HashRoute {
  route: Route;
  /** The fragment as the address bar holds it. */
  hash: string;
  /** Opens a route as a new history entry. */
  navigate: (r: Route) => void;
  /** Shows a route in place of the current one (guards, canonical forms). */
  replace: (r: Route) => void;
}

/** The route in the URL fragment, followed as it changes. */
export function useHashRoute(): HashRoute {
  const [hash, setHash] = useState(() => window.location.hash);

  useEffect(() => {
    const follow = () => setHash(window.location.hash);
    window.addEventListener("hashchange", follow);
    return () => window.removeEventListener("hashchange", follow);
  }, []);

  const navigate = useCallback((r: Route) => {
    const h = routeHash(r);
    if (h !== window.location.hash) {
      window.location.hash = h;
    }
  }, []);

  const replace = useCallback((r: Route) => {
    const h = routeHash(r);
    if (h !== window.location.hash) {
      window.history.replaceState(window.history.state, "", h);
      setHash(h);
    }
  }, []);

  return { route: parseRoute(hash), hash, navigate, replace };
}
