import { describe, expect, it } from "vitest";
import {
  ApiError,
  BAD_ANSWER,
  BUSY_EVENT,
  NO_CONNECTION,
  UNAUTHORIZED_EVENT,
  createApiClient,
  retryAfterMs,
} from "./client";
import { createFakeFetch, jsonResponse, type Responder } from "../testing/fake-fetch";

function setup(routes: Record<string, Responder>) {
  const fake = createFakeFetch(routes);
  const events = new EventTarget();
  const unauthorized: string[] = [];
  events.addEventListener(UNAUTHORIZED_EVENT, () => unauthorized.push("event"));
  const client = createApiClient({ fetch: fake.fetch, events });
  return { client, calls: fake.calls, unauthorized };
}

async function rejection(p: Promise<unknown>): Promise<ApiError> {
  const err: unknown = await p.then(
    () => expect.unreachable("the request should have failed"),
    (e: unknown) => e,
  );
  expect(err).toBeInstanceOf(ApiError);
  return err as ApiError;
}

describe("reads", () => {
  it("GET sends no body and no write headers, even while signed in", async () => {
    const { client, calls } = setup({
      "GET /api/tree?active=1": () => jsonResponse(200, [{ id: 1, name: "Вал" }]),
    });
    client.setUserName("Иванов");
    await expect(client.get("/api/tree?active=1")).resolves.toEqual([{ id: 1, name: "Вал" }]);
    expect(calls).toHaveLength(1);
    expect(calls[0]?.body).toBeNull();
    expect(calls[0]?.headers.has("Content-Type")).toBe(false);
    expect(calls[0]?.headers.has("X-User-Name")).toBe(false);
  });
});

describe("writes", () => {
  it.each([
    ["POST", (c: ReturnType<typeof createApiClient>) => c.post("/api/x", { a: 1 })],
    ["PUT", (c: ReturnType<typeof createApiClient>) => c.put("/api/x", { a: 1 })],
    ["DELETE", (c: ReturnType<typeof createApiClient>) => c.del("/api/x", { a: 1 })],
  ])("%s sends JSON with the percent-encoded user name", async (method, call) => {
    const { client, calls } = setup({ [`${method} /api/x`]: () => jsonResponse(200, { ok: true }) });
    client.setUserName("Петров П.П. & Ко/ёж");
    await expect(call(client)).resolves.toEqual({ ok: true });
    const req = calls[0];
    expect(req?.headers.get("Content-Type")).toBe("application/json");
    expect(req?.headers.get("X-User-Name")).toBe(encodeURIComponent("Петров П.П. & Ко/ёж"));
    expect(JSON.parse(req?.body as string)).toEqual({ a: 1 });
  });

  it("leaves out X-User-Name once signed out, and the body when none is given", async () => {
    const { client, calls } = setup({ "POST /api/auth/logout": () => new Response(null, { status: 204 }) });
    client.setUserName("Иванов");
    client.setUserName(null);
    await expect(client.post("/api/auth/logout")).resolves.toBeUndefined();
    expect(calls[0]?.headers.has("X-User-Name")).toBe(false);
    expect(calls[0]?.headers.get("Content-Type")).toBe("application/json");
    expect(calls[0]?.body).toBeNull();
  });

  it("upload sends the form untouched, with the user name but no JSON type", async () => {
    const { client, calls } = setup({ "POST /api/restore": () => jsonResponse(200, { staged: true }) });
    client.setUserName("Админ");
    const form = new FormData();
    form.append("file", new Blob([new Uint8Array([1, 2, 3])]), "backup.db");
    await expect(client.upload("/api/restore", form)).resolves.toEqual({ staged: true });
    expect(calls[0]?.body).toBe(form);
    expect(calls[0]?.headers.has("Content-Type")).toBe(false);
    expect(calls[0]?.headers.get("X-User-Name")).toBe(encodeURIComponent("Админ"));
  });
});

describe("errors", () => {
  it.each<[string, () => Response, number, string]>([
    [
      "the error member",
      () => jsonResponse(422, { error: "Номинал вне допуска." }, "Unprocessable Entity"),
      422,
      "Номинал вне допуска.",
    ],
    [
      "the status text when the body is not JSON",
      () => new Response("<html>", { status: 500, statusText: "Internal Server Error" }),
      500,
      "Internal Server Error",
    ],
    ["the status text when error is not a text", () => jsonResponse(409, { error: 5 }, "Conflict"), 409, "Conflict"],
    ["the status text when error is empty", () => jsonResponse(404, { error: "" }, "Not Found"), 404, "Not Found"],
    ["HTTP <status> without body or status text", () => new Response(null, { status: 503 }), 503, "HTTP 503"],
  ])("take their text from %s and keep the status", async (_, respond, status, message) => {
    const { client, unauthorized } = setup({ "PUT /api/products/7": respond });
    const err = await rejection(client.put("/api/products/7", { name: "Вал" }));
    expect(err.status).toBe(status);
    expect(err.message).toBe(message);
    expect(unauthorized).toEqual([]);
  });

  it("401 raises the unauthorized event before the request rejects", async () => {
    const { client, unauthorized } = setup({
      "GET /api/auth/me": () => jsonResponse(401, { error: "Требуется вход." }),
    });
    const err = await rejection(client.get("/api/auth/me").finally(() => unauthorized.push("rejected")));
    expect(err.status).toBe(401);
    expect(err.message).toBe("Требуется вход.");
    expect(unauthorized).toEqual(["event", "rejected"]);
  });
});

describe("downloads", () => {
  it("read GET and POST answers as bytes; POST sends its JSON body", async () => {
    const { client, calls } = setup({
      "GET /api/backup": () => new Response(new Uint8Array([83, 81, 76])),
      "POST /api/report/xlsx": () => new Response(new Uint8Array([80, 75, 3, 4])),
    });
    client.setUserName("Иванов");
    const backup = await client.download("/api/backup");
    expect([...new Uint8Array(await backup.arrayBuffer())]).toEqual([83, 81, 76]);
    expect(calls[0]?.headers.has("X-User-Name")).toBe(false);

    const book = await client.download("/api/report/xlsx", { method: "POST", body: { id: 3 } });
    expect([...new Uint8Array(await book.arrayBuffer())]).toEqual([80, 75, 3, 4]);
    expect(JSON.parse(calls[1]?.body as string)).toEqual({ id: 3 });
    expect(calls[1]?.headers.get("Content-Type")).toBe("application/json");
  });

  it("fail like any other request, 401 event included", async () => {
    const { client, unauthorized } = setup({
      "GET /api/backup": () => jsonResponse(401, { error: "Требуется вход." }),
    });
    const err = await rejection(client.download("/api/backup"));
    expect([err.status, err.message]).toEqual([401, "Требуется вход."]);
    expect(unauthorized).toEqual(["event"]);
  });
});

describe("failures without an answer", () => {
  it("report a lost connection and a 2xx answer that is not JSON in Russian", async () => {
    const events = new EventTarget();
    const client = createApiClient({
      events,
      fetch: async (path) => {
        if (path === "/api/tree") {
          throw new TypeError("Failed to fetch");
        }
        return new Response("<html>", { status: 200 });
      },
    });
    const lost = await rejection(client.get("/api/tree"));
    expect([lost.status, lost.message]).toEqual([0, NO_CONNECTION]);
    const garbled = await rejection(client.get("/api/users"));
    expect([garbled.status, garbled.message]).toEqual([200, BAD_ANSWER]);
  });
});

describe("an aborted POST", () => {
  /** A transport that never answers, and aborts as the browser does. */
  function slowFetch() {
    const seen: (AbortSignal | null)[] = [];
    const fetch = (_path: string, init: RequestInit) =>
      new Promise<Response>((_resolve, reject) => {
        seen.push(init.signal ?? null);
        init.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
      });
    return { fetch, seen };
  }

  it("aborts the browser's request and rejects with the signal's reason, not as a lost connection", async () => {
    const t = slowFetch();
    const client = createApiClient({ fetch: t.fetch, events: new EventTarget() });
    const ctl = new AbortController();
    const call = client.post("/api/compute", { values: [1] }, ctl.signal);
    ctl.abort("newer");
    await expect(call).rejects.toBe("newer");
    expect(t.seen).toHaveLength(1);
    expect(t.seen[0]?.aborted).toBe(true);
  });

  it("drops an answer that arrives after the abort, and a request without a signal runs to its answer", async () => {
    const ignoring = createFakeFetch({ "POST /api/compute": () => jsonResponse(200, { late: true }) });
    const client = createApiClient({ fetch: ignoring.fetch, events: new EventTarget() });
    const ctl = new AbortController();
    const call = client.post("/api/compute", {}, ctl.signal);
    ctl.abort("newer");
    await expect(call).rejects.toBe("newer");
    await expect(client.post("/api/compute", {})).resolves.toEqual({ late: true });
  });
});

describe("a busy program", () => {
  function busy(seconds: string | null) {
    const headers: Record<string, string> = { "Content-Type": "application/json" };
    if (seconds !== null) {
      headers["Retry-After"] = seconds;
    }
    return new Response(JSON.stringify({ error: "сервер занят — повторите запрос позже" }), { status: 503, headers });
  }

  function busySetup(answers: Response[]) {
    const waits: number[] = [];
    const waiting: number[] = [];
    const events = new EventTarget();
    events.addEventListener(BUSY_EVENT, (e) => waiting.push((e as CustomEvent<number>).detail));
    let n = 0;
    const fetch = (_path: string, init: RequestInit) => {
      expect(init.body).toBe(JSON.stringify({ values: [1, 2] })); // the same body each time
      return Promise.resolve(answers[Math.min(n++, answers.length - 1)] as Response);
    };
    const client = createApiClient({
      fetch,
      events,
      sleep: (ms) => {
        waits.push(ms);
        return Promise.resolve();
      },
    });
    return { client, waits, waiting, requests: () => n };
  }

  it("is asked again after the wait it names, and the waiting is told", async () => {
    const { client, waits, waiting, requests } = busySetup([busy("1"), busy("2"), jsonResponse(200, { ok: 1 })]);
    await expect(client.post("/api/compute", { values: [1, 2] })).resolves.toEqual({ ok: 1 });
    expect(requests()).toBe(3);
    expect(waits.map((w) => Math.floor(w / 1000))).toEqual([1, 2]);
    expect(waiting).toEqual([1, 0, 1, 0]);
  });

  it("is an error after three repeats, or at once without Retry-After", async () => {
    const always = busySetup([busy("1")]);
    const err = await rejection(always.client.post("/api/compute", { values: [1, 2] }));
    expect([err.status, err.message]).toEqual([503, "сервер занят — повторите запрос позже"]);
    expect(always.requests()).toBe(4);

    const plain = busySetup([busy(null)]);
    expect((await rejection(plain.client.post("/api/compute", { values: [1, 2] }))).status).toBe(503);
    expect(plain.requests()).toBe(1);
  });

  it.each([
    ["1", 1000],
    [" 3 ", 3000],
    ["120", 5000],
    ["Wed, 21 Oct 2026 07:28:00 GMT", null],
    ["-1", null],
    [null, null],
  ])("reads Retry-After %s as %s ms", (header, ms) => {
    expect(retryAfterMs(header)).toBe(ms);
  });
});
