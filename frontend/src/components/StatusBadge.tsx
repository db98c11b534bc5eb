import type { CSSProperties } from "react";
import { formatNumber } from "../lib/numbers";
import { statusLook, thresholdText } from "../lib/status";
import type { StatusLevel } from "../api/compute";
import type { Thresholds } from "../api/config";
import "./badges.css";

/** Diagonal stripes of the given spacing, light on dark fills and dark on light ones. */
export function hatchStyle(fill: string, text: string, spacing: number | null): CSSProperties {
  if (spacing === null) {
    return { backgroundColor: fill, color: text };
  }
  const stripe = text === "#FFFFFF" ? "rgba(255,255,255,0.24)" : "rgba(0,0,0,0.14)";
  return {
    backgroundColor: fill,
    color: text,
    backgroundImage: `repeating-linear-gradient(135deg, ${stripe} 0 1.5px, transparent 1.5px ${spacing}px)`,
  };
}

interface StatusBadgeProps {
  /** "": a chart without a tolerance, shown without an index. */
  level: StatusLevel | "";
  /** Shown as "Cpk <2 decimals>" when given. */
  cpk?: number | null;
  /** The graded index's name: "Ppk" under a non-normal model. */
  index?: string;
  /** Configured thresholds; the defaults when unknown. */
  thresholds?: Thresholds | null;
  /** Adds the threshold text under the label. */
  withThreshold?: boolean;
}

/** A process status told by colour, shape, hatch and text together. */
export function StatusBadge({ level, cpk, index = "Cpk", thresholds, withThreshold = false }: StatusBadgeProps) {
  const look = statusLook(level);
  return (
    <span
      className="badge"
      data-status={level === "" ? "none" : level}
      style={hatchStyle(look.fill, look.text, look.hatch)}
    >
      <span className="badge__main">
        <span aria-hidden="true">{look.shape}</span> {look.label}
        {cpk !== undefined && level !== "" && (
          <>
            {" · "}
            {index} {formatNumber(cpk, 2)}
          </>
        )}
      </span>
      {withThreshold && <span className="badge__sub">{thresholdText(level, thresholds, index)}</span>}
    </span>
  );
}
