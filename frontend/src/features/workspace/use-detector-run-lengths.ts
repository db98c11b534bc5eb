// The run lengths of the entered EWMA or CUSUM parameters, asked for 300 ms
// after the last keystroke. The figures shown stay until the next answer
// replaces them, so typing does not make the line flicker.
import { useEffect, useState } from "react";
import { errorMessage, type ApiClient } from "../../api/client";
import { runLengths, type RunLengths } from "../../api/run-lengths";
import { runLengthRequest, type DetectorParams } from "./detector-params";

export const RUN_LENGTH_DELAY_MS = 300;

export type DetectorRunLengths =
  | { state: "none" }
  | { state: "failed"; message: string }
  | { state: "ready"; kind: DetectorParams["kind"]; figures: RunLengths };

/** Nothing is asked while `params` is null (a wrong entry or no detector). */
export function useDetectorRunLengths(api: ApiClient, params: DetectorParams | null): DetectorRunLengths {
  const [out, setOut] = useState<DetectorRunLengths>({ state: "none" });
  useEffect(() => {
    if (params === null) {
      return;
    }
    const ctl = new AbortController();
    const timer = setTimeout(() => {
      runLengths(api, runLengthRequest(params), ctl.signal).then(
        (figures) => setOut({ state: "ready", kind: params.kind, figures }),
        (e: unknown) => !ctl.signal.aborted && setOut({ state: "failed", message: errorMessage(e) }),
      );
    }, RUN_LENGTH_DELAY_MS);
    return () => {
      clearTimeout(timer);
      ctl.abort();
    };
  }, [api, params]);
  return out;
}
