// A fake transport for tests: answers only the requests a test declares and
// fails the running test on any other one.
import { onTestFinished } from "vitest";
import type { FetchFn } from "../api/client";

export interface FakeRequest {
  method: string;
  path: string;
  headers: Headers;
  /** The body as sent: a JSON text, a FormData, or null. */
  body: BodyInit | null;
}

/** Answers one declared request; called again for each repetition. */
export type Responder = (req: FakeRequest) => Response | Promise<Response>;

export interface FakeFetch {
  fetch: FetchFn;
  /** Every request made, in order, the unexpected ones included. */
  calls: FakeRequest[];
}

/**
 * Builds a transport from routes keyed "METHOD /path?query". A request with
 * no route rejects, and the test that made it fails when it finishes.
 */
export function createFakeFetch(routes: Record<string, Responder>): FakeFetch {
  const calls: FakeRequest[] = [];
  const unexpected: string[] = [];
  onTestFinished(() => {
    if (unexpected.length > 0) {
      throw new Error(`unexpected requests: ${unexpected.join(", ")}`);
    }
  });
  const fetch: FetchFn = async (path, init) => {
    const req: FakeRequest = {
      method: init.method ?? "GET",
      path,
      headers: new Headers(init.headers),
      body: init.body ?? null,
    };
    calls.push(req);
    const key = `${req.method} ${path}`;
    const respond = routes[key];
    if (respond === undefined) {
      unexpected.push(key);
      throw new Error(`unexpected request ${key}`);
    }
    return respond(req);
  };
  return { fetch, calls };
}

/** A JSON answer as the program writes it. */
export function jsonResponse(status: number, body: unknown, statusText = ""): Response {
  return new Response(JSON.stringify(body), {
    status,
    statusText,
    headers: { "Content-Type": "application/json; charset=utf-8" },
  });
}
