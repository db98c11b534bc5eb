// A POST whose caller may give up: the shared client cannot abort a request,
// so an aborted call rejects at once with the signal's reason and its late
// answer is dropped. Screens use it to let a newer computation replace an
// older one.
import type { ApiClient } from "./client";

export function postCancellable<T>(api: ApiClient, path: string, body: unknown, signal?: AbortSignal): Promise<T> {
  if (signal?.aborted) {
    return Promise.reject(signal.reason);
  }
  const answer = api.post<T>(path, body);
  if (signal === undefined) {
    return answer;
  }
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(signal.reason);
    signal.addEventListener("abort", onAbort, { once: true });
    answer.then(
      (v) => {
        signal.removeEventListener("abort", onAbort);
        resolve(v);
      },
      (e: unknown) => {
        signal.removeEventListener("abort", onAbort);
        reject(e);
      },
    );
  });
}
