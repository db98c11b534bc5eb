// The live gauge R&R computation: 250 ms after the last change of the study
// it is sent; a newer change aborts the older request. Without a request
// there is no result (an older one is not shown).
import { useEffect, useState } from "react";
import { errorMessage, type ApiClient } from "../../api/client";
import { grr, type GrrRequest } from "../../api/msa";
import type { Outcome } from "./outcome";

const COMPUTE_DELAY_MS = 250;

export interface GrrStudyInput {
  request: GrrRequest | null;
  completeParts: number;
  parts: number;
}

export function useGrrComputation(api: ApiClient, study: GrrStudyInput) {
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const [error, setError] = useState<string | null>(null);
  const key =
    study.request === null
      ? ""
      : JSON.stringify({ request: study.request, completeParts: study.completeParts, parts: study.parts });
  useEffect(() => {
    if (key === "") {
      return;
    }
    const { request, completeParts, parts } = JSON.parse(key) as Omit<Outcome, "answer">;
    const abort = new AbortController();
    const timer = setTimeout(() => {
      grr(api, request, abort.signal).then(
        (answer) => {
          setOutcome({ answer, request, completeParts, parts });
          setError(null);
        },
        (e: unknown) => {
          if (!abort.signal.aborted) {
            setOutcome(null);
            setError(errorMessage(e));
          }
        },
      );
    }, COMPUTE_DELAY_MS);
    return () => {
      clearTimeout(timer);
      abort.abort();
    };
  }, [api, key]);
  return { outcome: key === "" ? null : outcome, error: key === "" ? null : error };
}
