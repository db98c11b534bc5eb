// POST /api/run-lengths: the average run lengths of a rule set or of the
// EWMA and CUSUM detectors. Member names are those of the JSON.
import type { ApiClient } from "./client";

/** The rule sets the configuration offers. */
export type RuleSetCode = "GOST" | "NELSON" | "WE";

export type RunLengthRequest =
  | { kind: "rules"; ruleSet: RuleSetCode }
  | { kind: "ewma"; lambda: number; l: number }
  | { kind: "cusum"; k: number; h: number };

/**
 * Average run lengths in points: `arl0` while the process stays on its
 * centre line (one false alarm every arl0 points), `arl1` after a sustained
 * shift of one sigma of the plotted points.
 */
export interface RunLengths {
  arl0: number;
  arl1: number;
}

export function runLengths(api: ApiClient, req: RunLengthRequest, signal?: AbortSignal): Promise<RunLengths> {
  return api.post<RunLengths>("/api/run-lengths", req, signal);
}
