// The interface's routes, held in the URL fragment, and their canonical
// fragments. The only place that knows the fragment forms.

export type CatalogTab = "items" | "si" | "users";

export type Route =
  | { name: "user" }
  | { name: "pick"; id: number | null }
  | { name: "control"; id: number }
  | { name: "catalog"; tab: CatalogTab }
  | { name: "journal" }
  | { name: "msa" }
  | { name: "learn"; topic: string | null }
  | { name: "verify" };

export type RouteName = Route["name"];

export const SIGN_IN: Route = { name: "user" };

export function pickRoute(id: number | null = null): Route {
  return { name: "pick", id };
}

/** A positive finite number, else null. */
function routeId(text: string | undefined): number | null {
  if (text === undefined || text.trim() === "") {
    return null;
  }
  const n = Number(text);
  return Number.isFinite(n) && n > 0 ? n : null;
}

/**
 * Reads a fragment ("#/pick/42", with or without the "#"). Any fragment that
 * is none of the known forms means the sign-in terminal.
 */
export function parseRoute(fragment: string): Route {
  const text = fragment.startsWith("#") ? fragment.slice(1) : fragment;
  if (!text.startsWith("/")) {
    return SIGN_IN;
  }
  const parts = text.slice(1).split("/");
  const [head, arg] = parts;
  if (parts.length > 2) {
    return SIGN_IN;
  }
  switch (head) {
    case "user":
      return SIGN_IN;
    case "pick":
      return pickRoute(routeId(arg));
    case "control": {
      const id = routeId(arg);
      return id === null ? pickRoute() : { name: "control", id };
    }
    case "catalog":
      return { name: "catalog", tab: arg === "si" || arg === "users" ? arg : "items" };
    case "journal":
    case "msa":
    case "verify":
      return arg === undefined ? { name: head } : SIGN_IN;
    case "learn":
      return { name: "learn", topic: arg === undefined || arg === "" ? null : arg };
    default:
      return SIGN_IN;
  }
}

/** The canonical fragment of a route, "#" included. */
export function routeHash(route: Route): string {
  switch (route.name) {
    case "user":
      return "#/user";
    case "pick":
      return route.id === null ? "#/pick" : `#/pick/${route.id}`;
    case "control":
      return `#/control/${route.id}`;
    case "catalog":
      return route.tab === "items" ? "#/catalog" : `#/catalog/${route.tab}`;
    case "journal":
      return "#/journal";
    case "msa":
      return "#/msa";
    case "learn":
      return route.topic === null ? "#/learn" : `#/learn/${route.topic}`;
    case "verify":
      return "#/verify";
  }
}
