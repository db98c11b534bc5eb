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
import type { DetectorParams } from "./detector-params";
import { isNonNormal } from "../../lib/models";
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
  tolerances: Tolerances;
  /** The passport's capability model ("normal", "auto" or a model code). */
  distribution: string;
  bins: number;
  subgroupSize: number;
  /** Phase II: the baseline whose limits the chart is judged against; null: limits from the data. */
  baselineId: number | null;
}

const NOTHING: Computed = { basis: null, notes: [], variable: null, attribute: null, stale: false };

function unreachable(e: unknown): boolean {
  return e instanceof ApiError && e.status === 0;
}

/**
 * Notes the answer of a variable chart adds, keyed on the figures
 * themselves: σ̂ = 0, all values equal (σ_T = 0), a normality test that
 * failed while no fitted model answers it. A null index alone says nothing:
 * it is null without a tolerance too.
 */
export function resultNotes(r: ComputeResult, values: readonly number[]): Note[] {
  if (r.sigmaHat === 0) {
    return [warningNote(T.sigmaZero)];
  }
  const notes: Note[] = [];
  if (values.length > 0 && values.every((v) => v === values[0])) {
    notes.push(warningNote(T.sigmaTZero));
  }
  if (r.normality.performed && !r.normality.normal && !isNonNormal(r.capabilityModel)) {
    notes.push(warningNote(T.notNormal(r.normality.a2star)));
  }
  const poor = r.capabilityModel !== undefined && r.capabilityModel.pValue !== null && r.capabilityModel.pValue < 0.05;
  if (poor) {
    notes.push(warningNote(T.modelPoorFit));
  }
  return notes;
}

/** The tolerances as /api/compute takes them: a side without a limit as null. */
function requestTolerances(t: Tolerances): Tolerances {
  return { nominal: t.nominal, usl: t.usl, lsl: t.lsl };
}

function aborted(signal: AbortSignal): boolean {
  return signal.aborted;
}

export function useComputation(api: ApiClient, input: ComputeInput): Computed {
  const [computed, setComputed] = useState<Computed>(NOTHING);
  const [attempt, setAttempt] = useState(0);
  const { code, cells, cols, tolerances, distribution, bins, subgroupSize, baselineId } = input;

  useEffect(() => {
    const again = () => setAttempt((a) => a + 1);
    window.addEventListener("online", again);
    return () => window.removeEventListener("online", again);
  }, []);

  useEffect(() => {
    const ctl = new AbortController();
    const basis = { cells, bins };
    const phase = baselineId === null ? {} : { baselineId };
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
            { ...data, chartType: data.chartType as AttributeChartType, ...phase },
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
      const plan = planVariable(code, cells, cols);
      const planNotes = plan.notes;
      if (plan.data === null) {
        setComputed({ basis, notes: planNotes, variable: null, attribute: null, stale: false });
        return;
      }
      const data = plan.data;
      try {
        const model = distribution !== "" && distribution !== "normal" ? { distribution } : {};
        const result = await compute(
          api,
          {
            ...data,
            chartType: data.chartType as VariableChartType,
            tolerances: requestTolerances(tolerances),
            bins,
            ...model,
            ...phase,
          },
          ctl.signal,
        );
        const subgroups = "subgroups" in data ? data.subgroups : null;
        setComputed({
          basis,
          notes: [...planNotes, ...resultNotes(result, plan.values)],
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
  }, [api, code, cells, cols, tolerances, distribution, bins, subgroupSize, baselineId, attempt]);

  return computed;
}

export type DetectMode = "off" | "ewma" | "cusum";

export type Detection =
  { state: "none" } | { state: "failed"; message: string } | { state: "ready"; result: DetectResult };

/**
 * The early detectors over the chart's data, 100 ms after the result, the
 * mode, the target or the entered parameters change. While the parameters
 * are wrong (null) the last answer stays.
 */
export function useDetection(
  api: ApiClient,
  variable: VariableComputed | null,
  mode: DetectMode,
  target: number | null,
  params: DetectorParams | null,
): Detection {
  const [detection, setDetection] = useState<Detection>({ state: "none" });
  const active = variable !== null && mode !== "off" && variable.result.chartType !== "MER";
  useEffect(() => {
    if (variable === null || !active || params === null) {
      return;
    }
    const ctl = new AbortController();
    const data = variable.subgroups !== null ? { subgroups: variable.subgroups } : { values: variable.values };
    const tuned = params.kind === "ewma" ? { lambda: params.lambda, l: params.l } : { k: params.k, h: params.h };
    // A chart judged against a baseline is watched against its centre and σ too.
    const baseline = variable.result.phase === "II" ? (variable.result.baseline ?? null) : null;
    const body =
      baseline !== null && target === null ? { ...data, ...tuned, baselineId: baseline.id } : { ...data, ...tuned };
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
  }, [api, variable, active, mode, target, params]);
  return active ? detection : { state: "none" };
}
