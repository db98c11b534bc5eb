// A small client of the program's API for seeding data, with its own session
// cookie (separate from the browser's).

export function apiClient(base, sessionCookie = "") {
  let cookie = sessionCookie;
  async function call(method, path, body) {
    const headers = {};
    if (cookie !== "") {
      headers.Cookie = cookie;
    }
    if (body !== undefined) {
      headers["Content-Type"] = "application/json";
    }
    const res = await fetch(base + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    const set = res.headers.get("set-cookie");
    if (set) {
      cookie = set.split(";")[0];
    }
    const text = await res.text();
    if (!res.ok) {
      throw new Error(`${method} ${path}: ${res.status} ${text}`);
    }
    return text === "" ? undefined : JSON.parse(text);
  }
  return {
    get: (path) => call("GET", path),
    post: (path, body) => call("POST", path, body),
    put: (path, body) => call("PUT", path, body),
    /** The session cookie ("name=value"), "" before sign-in. */
    cookie: () => cookie,
  };
}

/**
 * Creates a user and sets his secret (which also signs this client in as him).
 * The first user can be created without a session while the program has no
 * administrator; later ones need this client signed in as an administrator.
 */
export async function createUser(api, name, role, pin) {
  const user = await api.post("/api/users", { name, role });
  if (pin !== undefined) {
    await api.post("/api/auth/set-secret", { userId: user.id, secret: pin });
  }
  return user;
}

/** A product with one operation, for characteristics to hang on. */
export async function createOperation(api, productName, drawingNo, operationName, workshop) {
  const product = await api.post("/api/products", { name: productName, drawingNo });
  const operation = await api.post("/api/operations", { productId: product.id, name: operationName, workshop });
  return { product, operation };
}
