// Computation that follows the typing: 200 ms after the last change the
// cells are read and sent; a newer change cancels the pending or running
// request, so only the newest answer is ever shown. When the program cannot
// be reached the last result stays, marked stale, and the computation is
// tried again until the program answers.
import { useEffect, useState } from "react";
import { ApiError, errorMessage, type ApiClient } from "../../api/client";
import {
  compute,
  computeAttribute,
  detect,
  type AttributeChartType,
  type AttributeResult,
  type ComputeResult,
  type DetectResult,
  type VariableChartType,
} from "../../api/compute";
import { chartKind, planAttribute, planVariable, type AttributeData, type Tolerances } from "./model";
import { errorNote, warningNote, type Note } from "./notes";
import { T } from "./texts";

export const COMPUTE_DELAY_MS = 200;
export const DETECT_DELAY_MS = 100;
/** How soon a computation that reached no answer is tried again. */
export const RETRY_MS = 4000;

export interface VariableComputed {
  result: ComputeResult;
  /** Every valid value in entry order. */
  values: number[];
  /** The complete subgroups (subgroup charts). */
  subgroups: number[][] | null;
}

export interface AttributeComputed {
  result: AttributeResult;
  data: AttributeData;
}

export interface Computed {
  /** The cells and bin request this is the computation of (null before the first one). */
  basis: { cells: readonly string[]; bins: number } | null;
  notes: Note[];
  variable: VariableComputed | null;
  attribute: AttributeComputed | null;
  /** The result shown is of an earlier content: the newest could not be computed. */
  stale: boolean;
}

export interface ComputeInput {
  code: string;
  cells: readonly string[];
  cols: number;
  tolerances: Tolerances | null;
  bins: number;
  subgroupSize: number;
}

const NOTHING: Computed = { basis: null, notes: [], variable: null, attribute: null, stale: false };

function unreachable(e: unknown): boolean {
  return e instanceof ApiError && e.status === 0;
}

/** Notes the answer of a variable chart adds. */
export function resultNotes(r: ComputeResult): Note[] {
  if (r.cpk === null) {
    return [warningNote(T.sigmaZero)];
  }
  const notes: Note[] = [];
  if (r.pp === null) {
    notes.push(warningNote(T.sigmaTZero));
  }
  if (r.normality.performed && !r.normality.normal) {
    notes.push(warningNote(T.notNormal(r.normality.a2star)));
  }
  return notes;
}

function aborted(signal: AbortSignal): boolean {
  return signal.aborted;
}

export function useComputation(api: ApiClient, input: ComputeInput): Computed {
  const [computed, setComputed] = useState<Computed>(NOTHING);
  const [attempt, setAttempt] = useState(0);
  const { code, cells, cols, tolerances, bins, subgroupSize } = input;

  useEffect(() => {
    const again = () => setAttempt((a) => a + 1);
    window.addEventListener("online", again);
    return () => window.removeEventListener("online", again);
  }, []);

  useEffect(() => {
    const ctl = new AbortController();
    const basis = { cells, bins };
    let retry: ReturnType<typeof setTimeout> | undefined;
    /** The failure's note; the last result stays in sight while the program is unreachable. */
    const failed = (planNotes: Note[], e: unknown) => {
      if (aborted(ctl.signal)) {
        return;
      }
      const notes = [...planNotes, errorNote(T.computeFailed(errorMessage(e)))];
      if (unreachable(e)) {
        retry = setTimeout(() => setAttempt((a) => a + 1), RETRY_MS);
        setComputed((prev) => ({ ...prev, notes, stale: prev.variable !== null || prev.attribute !== null }));
      } else {
        setComputed({ basis, notes, variable: null, attribute: null, stale: false });
      }
    };
    const run = async () => {
      if (chartKind(code) === "attribute") {
        const plan = planAttribute(code, cells, cols, subgroupSize);
        const planNotes = plan.notes;
        if (plan.data === null) {
          setComputed({ basis, notes: planNotes, variable: null, attribute: null, stale: false });
          return;
        }
        const data = plan.data;
        try {
          const result = await computeAttribute(
            api,
            { ...data, chartType: data.chartType as AttributeChartType },
            ctl.signal,
          );
          const adequacy = result.attribute.adequacyMsg ?? "";
          setComputed({
            basis,
            notes: adequacy !== "" ? [...planNotes, warningNote(adequacy)] : planNotes,
            variable: null,
            attribute: { result, data },
            stale: false,
          });
        } catch (e) {
          failed(planNotes, e);
        }
        return;
      }
      const plan = planVariable(code, cells, cols, tolerances);
      const planNotes = plan.notes;
      if (plan.data === null || tolerances === null) {
        setComputed({ basis, notes: planNotes, variable: null, attribute: null, stale: false });
        return;
      }
      const data = plan.data;
      try {
        const result = await compute(
          api,
          { ...data, chartType: data.chartType as VariableChartType, tolerances, bins },
          ctl.signal,
        );
        const subgroups = "subgroups" in data ? data.subgroups : null;
        setComputed({
          basis,
          notes: [...planNotes, ...resultNotes(result)],
          variable: { result, values: plan.values, subgroups },
          attribute: null,
          stale: false,
        });
      } catch (e) {
        failed(planNotes, e);
      }
    };
    const timer = setTimeout(() => void run(), COMPUTE_DELAY_MS);
    return () => {
      clearTimeout(timer);
      clearTimeout(retry);
      ctl.abort();
    };
  }, [api, code, cells, cols, tolerances, bins, subgroupSize, attempt]);

  return computed;
}

export type DetectMode = "off" | "ewma" | "cusum";

export type Detection =
  { state: "none" } | { state: "failed"; message: string } | { state: "ready"; result: DetectResult };

/** The early detectors over the chart's data, 100 ms after the result, the mode or the target changes. */
export function useDetection(
  api: ApiClient,
  variable: VariableComputed | null,
  mode: DetectMode,
  target: number | null,
): Detection {
  const [detection, setDetection] = useState<Detection>({ state: "none" });
  const active = variable !== null && mode !== "off" && variable.result.chartType !== "MER";
  useEffect(() => {
    if (variable === null || !active) {
      return;
    }
    const ctl = new AbortController();
    const body = variable.subgroups !== null ? { subgroups: variable.subgroups } : { values: variable.values };
    const timer = setTimeout(() => {
      detect(api, target === null ? body : { ...body, target }, ctl.signal).then(
        (result) => setDetection({ state: "ready", result }),
        (e: unknown) => {
          if (!ctl.signal.aborted) {
            setDetection({ state: "failed", message: errorMessage(e) });
          }
        },
      );
    }, DETECT_DELAY_MS);
    return () => {
      clearTimeout(timer);
      ctl.abort();
    };
  }, [api, variable, active, mode, target]);
  return active ? detection : { state: "none" };
}
