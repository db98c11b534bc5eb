// The HTTP client every screen talks to the program through.
//
// Conventions:
//  - reads are plain GET requests;
//  - writes (POST, PUT, DELETE) send JSON with "Content-Type: application/json"
//    and, while a user is signed in, "X-User-Name" with the user's name
//    percent-encoded as a URI component; uploads send FormData as is;
//  - an answer outside 2xx rejects with an ApiError that keeps the status; its
//    text is the `error` member of the JSON answer, else the HTTP status text,
//    else "HTTP <status>";
//  - a 401 answer first raises UNAUTHORIZED_EVENT on the client's event target
//    (the window), so that the shell signs the user out;
//  - a 503 answer with "Retry-After" (the program is busy with large
//    requests) is repeated after that many seconds (at most 5 s), at most
//    three times, while BUSY_EVENT tells the shell to show BUSY_RETRYING;
//    the answer after the last repeat counts as any other;
//  - a 204 answer has no body and resolves to undefined;
//  - a request that gets no answer at all rejects with status 0 and a Russian
//    text, as does a 2xx answer whose body is not JSON;
//  - a POST given an abort signal is aborted in the browser when the signal
//    fires, and rejects with the signal's reason (not as a lost connection).
//
// Answers are not validated: the type parameter states what the endpoint
// promises to send.

/** Raised on the window when any request is answered 401. */
export const UNAUTHORIZED_EVENT = "spc:unauthorized";

/**
 * Raised on the client's event target when the number of requests waiting
 * to repeat a busy answer changes; `detail` is that number (0: none waits).
 */
export const BUSY_EVENT = "spc:busy";

/** Shown while a request waits to repeat a busy answer. */
export const BUSY_RETRYING = "сервер занят, повтор…";

const BUSY_REPEATS = 3;
const BUSY_WAIT_CAP_MS = 5000;

/** The wait a "Retry-After" of whole seconds asks for, capped; null when it gives none. */
export function retryAfterMs(header: string | null): number | null {
  if (header === null || !/^\d+$/.test(header.trim())) {
    return null;
  }
  return Math.min(Number(header.trim()) * 1000, BUSY_WAIT_CAP_MS);
}

/** The text of a request that reached no answer (status 0). */
export const NO_CONNECTION = "нет связи с программой — проверьте сеть и что программа запущена";

/** The text of a 2xx answer whose body is not the JSON it should be. */
export const BAD_ANSWER = "программа прислала неразборчивый ответ";

/** The message to show for any failure a request or a screen may raise. */
export function errorMessage(e: unknown): string {
  if (e instanceof Error && e.message !== "") {
    return e.message;
  }
  return typeof e === "string" && e !== "" ? e : "неизвестная ошибка";
}

/** A non-2xx answer of the program, or status 0 when there was no answer. */
export class ApiError extends Error {
  readonly status: number;
  /** The answer's headers (empty when there was no answer). */
  readonly headers: Headers;

  constructor(status: number, message: string, headers: Headers = new Headers()) {
    super(message);
    this.name = "ApiError";
    this.status = status;
    this.headers = headers;
  }
}

export type FetchFn = (path: string, init: RequestInit) => Promise<Response>;

export type WriteMethod = "POST" | "PUT" | "DELETE";

export interface ApiClientOptions {
  /** Transport; the browser's fetch when left out. */
  fetch?: FetchFn;
  /** Where UNAUTHORIZED_EVENT and BUSY_EVENT are raised; the window when left out. */
  events?: EventTarget;
  /** Waits before a busy answer is repeated; a timer when left out. */
  sleep?: (ms: number) => Promise<void>;
}

export interface DownloadOptions {
  method?: "GET" | "POST";
  /** Sent as JSON; only with POST. */
  body?: unknown;
}

export interface ApiClient {
  /** The signed-in user's name for "X-User-Name"; null when nobody is signed in. */
  setUserName(name: string | null): void;
  get<T>(path: string): Promise<T>;
  /** With a signal, the request is aborted when it fires (a computation a newer one replaces). */
  post<T = void>(path: string, body?: unknown, signal?: AbortSignal): Promise<T>;
  put<T = void>(path: string, body?: unknown): Promise<T>;
  del<T = void>(path: string, body?: unknown): Promise<T>;
  /** Sends a multipart form (a file upload) with POST. */
  upload<T = void>(path: string, form: FormData): Promise<T>;
  /** Reads a file answer (a workbook, a backup) as bytes. */
  download(path: string, options?: DownloadOptions): Promise<Blob>;
  /** Like download, with the answer's headers (for the file name the program offers). */
  downloadFile(path: string, options?: DownloadOptions): Promise<{ blob: Blob; headers: Headers }>;
  /** Downloads a file answer and saves it under the given name. */
  saveFile(path: string, fileName: string, options?: DownloadOptions): Promise<void>;
}

/** Saves bytes as a file through a temporary object link. */
export function saveBlob(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.style.display = "none";
  document.body.append(link);
  link.click();
  link.remove();
  // The download has started from the click; the link may go once it is handled.
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

const browserFetch: FetchFn = (path, init) => globalThis.fetch(path, init);

const timerSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function defaultEvents(): EventTarget {
  return typeof window !== "undefined" ? window : new EventTarget();
}

async function errorText(res: Response): Promise<string> {
  try {
    const body: unknown = await res.json();
    if (typeof body === "object" && body !== null && "error" in body) {
      const text = (body as { error: unknown }).error;
      if (typeof text === "string" && text !== "") {
        return text;
      }
    }
  } catch {
    // Not JSON: fall back to the status line.
  }
  return res.statusText !== "" ? res.statusText : `HTTP ${res.status}`;
}

export function createApiClient(options: ApiClientOptions = {}): ApiClient {
  const doFetch = options.fetch ?? browserFetch;
  const events = options.events ?? defaultEvents();
  const sleep = options.sleep ?? timerSleep;
  let userName: string | null = null;
  let waiting = 0;

  function setWaiting(change: number) {
    waiting += change;
    events.dispatchEvent(new CustomEvent(BUSY_EVENT, { detail: waiting }));
  }

  async function fetchOnce(path: string, init: RequestInit): Promise<Response> {
    try {
      return await doFetch(path, init);
    } catch {
      throw new ApiError(0, NO_CONNECTION);
    }
  }

  // A busy program answers 503 with the seconds to wait: the request is
  // repeated (a few times), so that a busy spell is no error to the user.
  async function fetchRepeatingBusy(path: string, init: RequestInit): Promise<Response> {
    let res = await fetchOnce(path, init);
    for (let repeat = 0; repeat < BUSY_REPEATS && res.status === 503; repeat++) {
      const wait = retryAfterMs(res.headers.get("Retry-After"));
      if (wait === null) {
        break;
      }
      setWaiting(1);
      try {
        await sleep(wait + Math.random() * 250); // spread the repeats of many tablets
        if (init.signal?.aborted) {
          break; // replaced meanwhile: the caller takes the abort, not this answer
        }
        res = await fetchOnce(path, init);
      } finally {
        setWaiting(-1);
      }
    }
    return res;
  }

  async function send(path: string, init: RequestInit): Promise<Response> {
    const res = await fetchRepeatingBusy(path, init);
    if (res.ok) {
      return res;
    }
    if (res.status === 401) {
      events.dispatchEvent(new Event(UNAUTHORIZED_EVENT));
    }
    throw new ApiError(res.status, await errorText(res), res.headers);
  }

  function writeInit(method: string, body: unknown, signal?: AbortSignal): RequestInit {
    const headers: Record<string, string> = {};
    let payload: BodyInit | undefined;
    if (body instanceof FormData) {
      payload = body; // the browser sets the multipart boundary itself
    } else {
      headers["Content-Type"] = "application/json";
      if (body !== undefined) {
        payload = JSON.stringify(body);
      }
    }
    if (userName !== null) {
      headers["X-User-Name"] = encodeURIComponent(userName);
    }
    const init: RequestInit = payload === undefined ? { method, headers } : { method, headers, body: payload };
    if (signal !== undefined) {
      init.signal = signal;
    }
    return init;
  }

  async function json<T>(res: Response): Promise<T> {
    if (res.status === 204) {
      return undefined as T;
    }
    try {
      return (await res.json()) as T;
    } catch {
      throw new ApiError(res.status, BAD_ANSWER);
    }
  }

  function write<T>(method: WriteMethod, path: string, body: unknown, signal?: AbortSignal): Promise<T> {
    const answer = send(path, writeInit(method, body, signal)).then((res) => json<T>(res));
    if (signal === undefined) {
      return answer;
    }
    // Once aborted, whatever the request ends with (the transport's abort
    // error, a late answer) is the abort.
    return answer.then(
      (v) => {
        if (signal.aborted) {
          throw signal.reason;
        }
        return v;
      },
      (e: unknown) => {
        throw signal.aborted ? signal.reason : e;
      },
    );
  }

  async function downloadFile(path: string, { method = "GET", body }: DownloadOptions = {}) {
    const init = method === "GET" ? { method } : writeInit(method, body);
    const res = await send(path, init);
    return { blob: await res.blob(), headers: res.headers };
  }

  async function download(path: string, options?: DownloadOptions): Promise<Blob> {
    return (await downloadFile(path, options)).blob;
  }

  return {
    setUserName(name) {
      userName = name;
    },
    get: (path) => send(path, { method: "GET" }).then((res) => json(res)),
    post: (path, body, signal) => write("POST", path, body, signal),
    put: (path, body) => write("PUT", path, body),
    del: (path, body) => write("DELETE", path, body),
    upload: (path, form) => write("POST", path, form),
    download,
    downloadFile,
    async saveFile(path, fileName, options) {
      saveBlob(await download(path, options), fileName);
    },
  };
}

/** The client the screens share. */
export const api: ApiClient = createApiClient();
