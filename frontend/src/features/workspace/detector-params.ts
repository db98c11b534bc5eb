// The EWMA and CUSUM parameters as typed in the detection block: read with a
// decimal comma or point and checked as the program checks them, so that a
// wrong entry is named before any request.
import type { RunLengthRequest } from "../../api/run-lengths";
import { readNumber } from "../../lib/read-number";

/** The typed texts; the defaults are the program's (λ 0,2, L 3, k 0,5, h 5). */
export interface DetectorTexts {
  lambda: string;
  l: string;
  k: string;
  h: string;
}

export const DEFAULT_DETECTOR_TEXTS: DetectorTexts = { lambda: "0,2", l: "3", k: "0,5", h: "5" };

export type DetectorParams = { kind: "ewma"; lambda: number; l: number } | { kind: "cusum"; k: number; h: number };

export const PARAM_CHECKS = {
  lambda: "λ — число больше 0 и не больше 1",
  l: "L — число больше 0",
  k: "k — число не меньше 0",
  h: "h — число больше 0",
} as const;

/** The parameters of the mode, or the first that is wrong with its text. */
export function readDetectorParams(
  mode: "ewma" | "cusum",
  t: DetectorTexts,
): { params: DetectorParams } | { error: string; field: keyof DetectorTexts } {
  if (mode === "ewma") {
    const lambda = readNumber(t.lambda);
    if (lambda === null || !(lambda > 0 && lambda <= 1)) {
      return { error: PARAM_CHECKS.lambda, field: "lambda" };
    }
    const l = readNumber(t.l);
    if (l === null || !(l > 0)) {
      return { error: PARAM_CHECKS.l, field: "l" };
    }
    return { params: { kind: "ewma", lambda, l } };
  }
  const k = readNumber(t.k);
  if (k === null || !(k >= 0)) {
    return { error: PARAM_CHECKS.k, field: "k" };
  }
  const h = readNumber(t.h);
  if (h === null || !(h > 0)) {
    return { error: PARAM_CHECKS.h, field: "h" };
  }
  return { params: { kind: "cusum", k, h } };
}

export type DetectorRead = ReturnType<typeof readDetectorParams>;

/** The run-length question of the parameters. */
export function runLengthRequest(p: DetectorParams): RunLengthRequest {
  return p.kind === "ewma" ? { kind: "ewma", lambda: p.lambda, l: p.l } : { kind: "cusum", k: p.k, h: p.h };
}
