// Route guards. They only decide what the interface shows: the program
// refuses on its own whatever the role may not do.
import type { Role } from "../api/users";
import { SIGN_IN, pickRoute, type Route, type RouteName } from "./routes";

/** Routes a role may open; a role not listed may open every route. */
const ALLOWED_ROUTES: Partial<Record<Role, ReadonlySet<RouteName>>> = {
  controller: new Set<RouteName>(["user", "pick", "control"]),
};

export function mayOpen(role: Role, name: RouteName): boolean {
  const allowed = ALLOWED_ROUTES[role];
  return allowed === undefined || allowed.has(name);
}

/**
 * The route to show for the wanted one, given the signed-in user's role (null
 * when nobody is signed in) and the characteristic selected in the picker.
 */
export function guardRoute(route: Route, role: Role | null, selectedId: number | null): Route {
  if (role === null) {
    return SIGN_IN;
  }
  if (!mayOpen(role, route.name)) {
    return pickRoute();
  }
  if (route.name === "catalog" && route.tab === "users" && role !== "admin") {
    return { name: "catalog", tab: "items" };
  }
  if (route.name === "control" && route.id !== selectedId) {
    return pickRoute(route.id);
  }
  return route;
}
