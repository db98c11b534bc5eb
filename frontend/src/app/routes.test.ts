import { describe, expect, it } from "vitest";
import { guardRoute } from "./guards";
import { parseRoute, routeHash, type Route } from "./routes";

describe("parseRoute", () => {
  it.each<[string, Route]>([
    ["#/user", { name: "user" }],
    ["", { name: "user" }],
    ["#", { name: "user" }],
    ["#/", { name: "user" }],
    ["#/nowhere", { name: "user" }],
    ["#pick", { name: "user" }],
    ["#/pick", { name: "pick", id: null }],
    ["#/pick/42", { name: "pick", id: 42 }],
    ["/pick/7", { name: "pick", id: 7 }],
    ["#/pick/0", { name: "pick", id: null }],
    ["#/pick/-3", { name: "pick", id: null }],
    ["#/pick/abc", { name: "pick", id: null }],
    ["#/pick/Infinity", { name: "pick", id: null }],
    ["#/pick/", { name: "pick", id: null }],
    ["#/control/42", { name: "control", id: 42 }],
    ["#/control", { name: "pick", id: null }],
    ["#/control/x", { name: "pick", id: null }],
    ["#/control/NaN", { name: "pick", id: null }],
    ["#/catalog", { name: "catalog", tab: "items" }],
    ["#/catalog/si", { name: "catalog", tab: "si" }],
    ["#/catalog/users", { name: "catalog", tab: "users" }],
    ["#/catalog/other", { name: "catalog", tab: "items" }],
    ["#/journal", { name: "journal" }],
    ["#/journal/5", { name: "user" }],
    ["#/msa", { name: "msa" }],
    ["#/verify", { name: "verify" }],
    ["#/verify/1", { name: "user" }],
    ["#/learn", { name: "learn", topic: null }],
    ["#/learn/xmr", { name: "learn", topic: "xmr" }],
    ["#/pick/4/5", { name: "user" }],
  ])("%s", (fragment, route) => {
    expect(parseRoute(fragment)).toEqual(route);
  });

  it("writes every route back to the fragment it was read from", () => {
    const canonical = [
      "#/user",
      "#/pick",
      "#/pick/42",
      "#/control/42",
      "#/catalog",
      "#/catalog/si",
      "#/catalog/users",
      "#/journal",
      "#/msa",
      "#/verify",
      "#/learn",
      "#/learn/special-causes",
    ];
    expect(canonical.map((f) => routeHash(parseRoute(f)))).toEqual(canonical);
  });
});

describe("guardRoute", () => {
  const each: Route[] = [
    "#/user",
    "#/pick/3",
    "#/control/3",
    "#/catalog/users",
    "#/journal",
    "#/msa",
    "#/learn/xmr",
    "#/verify",
  ].map(parseRoute);

  it("sends everybody to the sign-in terminal while nobody is signed in", () => {
    expect(each.map((r) => routeHash(guardRoute(r, null, 3)))).toEqual(Array(each.length).fill("#/user"));
  });

  it("keeps a controller on the terminal, the picker and the workspace", () => {
    expect(each.map((r) => routeHash(guardRoute(r, "controller", 3)))).toEqual([
      "#/user",
      "#/pick/3",
      "#/control/3",
      "#/pick",
      "#/pick",
      "#/pick",
      "#/pick",
      "#/pick",
    ]);
  });

  it("lets an administrator open every section", () => {
    expect(each.map((r) => guardRoute(r, "admin", 3))).toEqual(each);
  });

  it("lets an engineer open every section but the users, which show the items", () => {
    expect(each.map((r) => routeHash(guardRoute(r, "engineer", 3)))).toEqual([
      "#/user",
      "#/pick/3",
      "#/control/3",
      "#/catalog",
      "#/journal",
      "#/msa",
      "#/learn/xmr",
      "#/verify",
    ]);
  });

  it("opens the workspace only for the selected characteristic, else preselects it", () => {
    const control = parseRoute("#/control/42");
    expect(guardRoute(control, "admin", 42)).toEqual(control);
    expect(routeHash(guardRoute(control, "admin", null))).toBe("#/pick/42");
    expect(routeHash(guardRoute(control, "controller", 7))).toBe("#/pick/42");
  });
});
