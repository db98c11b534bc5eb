// Presentation of the four process statuses: label, shape, colours, hatch
// and threshold text. A status is told by colour, shape and pattern together,
// so it survives greyscale printing and colour blindness.
import type { StatusLevel } from "../api/compute";
import type { Thresholds } from "../api/config";
import { formatNumber } from "./numbers";

export const STATUS_LEVELS: readonly StatusLevel[] = ["excellent", "acceptable", "warning", "critical"];

export interface StatusLook {
  label: string;
  shape: string;
  /** Fill and text colours (the same values as the --st-* tokens). */
  fill: string;
  text: string;
  /** Spacing of the diagonal hatch in px; null for no hatch. */
  hatch: number | null;
  /** Threshold text for the default thresholds. */
  defaultThreshold: string;
}

export const STATUS_LOOK: Readonly<Record<StatusLevel, StatusLook>> = {
  excellent: {
    label: "Отлично",
    shape: "●",
    fill: "#1F7A45",
    text: "#FFFFFF",
    hatch: null,
    defaultThreshold: "Cpk ≥ 1,67",
  },
  acceptable: {
    label: "Приемлемо",
    shape: "◆",
    fill: "#6FB03A",
    text: "#1A1A1A",
    hatch: 7,
    defaultThreshold: "1,33 ≤ Cpk < 1,67",
  },
  warning: {
    label: "Внимание",
    shape: "▲",
    fill: "#E0982E",
    text: "#1A1A1A",
    hatch: 4,
    defaultThreshold: "1,00 ≤ Cpk < 1,33",
  },
  critical: {
    label: "Критический",
    shape: "■",
    fill: "#C0392B",
    text: "#FFFFFF",
    hatch: 3,
    defaultThreshold: "Cpk < 1,00",
  },
};

/**
 * A chart without a tolerance (status ""): capability is not graded, so it
 * is told apart from the four grades in a neutral grey with an open shape.
 */
export const NO_TOLERANCE_LOOK: StatusLook = {
  label: "Без допуска",
  shape: "○",
  fill: "#E4E7EB",
  text: "#1A1A1A",
  hatch: null,
  defaultThreshold: "оценивается только стабильность",
};

/** The look of a status code: one of the four grades, or the neutral look of "". */
export function statusLook(level: StatusLevel | ""): StatusLook {
  return level === "" ? NO_TOLERANCE_LOOK : STATUS_LOOK[level];
}

export function isStatusLevel(code: string): code is StatusLevel {
  return Object.hasOwn(STATUS_LOOK, code);
}

/**
 * The threshold text of a status; the defaults when the thresholds are not
 * known. `index` names the graded index ("Ppk" under a non-normal model).
 */
export function thresholdText(level: StatusLevel | "", t: Thresholds | null | undefined, index = "Cpk"): string {
  if (level === "") {
    return NO_TOLERANCE_LOOK.defaultThreshold;
  }
  if (t == null) {
    return STATUS_LOOK[level].defaultThreshold.replace("Cpk", index);
  }
  const n = (v: number) => formatNumber(v, 2);
  switch (level) {
    case "excellent":
      return `${index} ≥ ${n(t.excellent)}`;
    case "acceptable":
      return `${n(t.acceptable)} ≤ ${index} < ${n(t.excellent)}`;
    case "warning":
      return `${n(t.warning)} ≤ ${index} < ${n(t.acceptable)}`;
    case "critical":
      return `${index} < ${n(t.warning)}`;
  }
}
