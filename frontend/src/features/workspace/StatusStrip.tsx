import type { StatusLevel } from "../../api/compute";
import { StatusBadge } from "../../components/StatusBadge";
import type { LastVerdict, StatusLine } from "./status-line";
import { T } from "./texts";

interface StatusStripProps {
  line: StatusLine;
  /** The process status and its graded index (Cpk, or Ppk under a non-normal model) of a variable chart. */
  level: StatusLevel | "" | null;
  cpk: number | null;
  index?: string;
  /** The figures are of an earlier content: the program could not recompute. */
  stale: boolean;
}

function verdictText(v: LastVerdict): string {
  switch (v.kind) {
    case "beyond":
      return T.lastBeyond;
    case "rule":
      return T.lastRule(v.rule);
    case "outOfTolerance":
      return T.lastOutOfTolerance;
    case "ok":
      return T.lastOk;
  }
}

/** The result in one line, kept at the top of the screen while the page scrolls. */
export function StatusStrip({ line, level, cpk, index, stale }: StatusStripProps) {
  const alarm = line.last !== null && line.last.verdict.kind !== "ok";
  return (
    <div className={stale ? "ws-strip ws-strip--stale" : "ws-strip"} aria-label={T.stripLabel}>
      {level !== null && <StatusBadge level={level} cpk={cpk} index={index} />}
      <span>{T.stripBeyond(line.beyond)}</span>
      <span>{T.stripPoints(line.points)}</span>
      {line.last !== null && (
        <span className={alarm ? "ws-strip__last ws-strip__last--alarm" : "ws-strip__last"}>
          {T.stripLast(line.last.no, verdictText(line.last.verdict))}
        </span>
      )}
      {stale && <span className="ws-strip__stale">{T.notRecalculated}</span>}
    </div>
  );
}
