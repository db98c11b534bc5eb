import { formatNumber } from "../../lib/numbers";
import { statusLook } from "../../lib/status";
import type { StatusLevel } from "../../api/compute";
import {
  LEARN_MORE,
  NO_RESULT_TEXT,
  NO_RESULT_TITLE,
  NO_TOLERANCE_TEXTS,
  NOT_FOUND,
  OUT_TEXTS,
  OUT_TITLE,
  SECTION_TITLES,
  STATUS_TEXTS,
  TERMS,
  outLine,
  outWarning,
  ruleTitle,
  ruleTodo,
  runLine,
  type Explain,
  type Sections,
} from "./explain";

export interface DrawerStatus {
  /** "": no tolerance, nothing graded. */
  level: StatusLevel | "";
  /** The graded index's value and name (Cpk, or Ppk under a non-normal model). */
  cpk: number | null;
  index: string;
  outOfLimits: number;
}

interface DrawerProps {
  explain: Explain;
  /** The status of the shown result; null without a variable result. */
  status: DrawerStatus | null;
  unit: string;
  /** Engineers and administrators may open the learning topic. */
  onLearn: ((topic: string) => void) | null;
  onClose: () => void;
}

function SectionList({ s }: { s: Sections }) {
  return (
    <>
      {(Object.keys(SECTION_TITLES) as (keyof Sections)[]).map((k) => (
        <section key={k} className="ws-drawer__section">
          <h4>{SECTION_TITLES[k]}</h4>
          <p>{s[k]}</p>
        </section>
      ))}
    </>
  );
}

/** The explanation beside the result: a status, out-of-limit points or a term. */
export function Drawer({ explain, status, unit, onLearn, onClose }: DrawerProps) {
  let title;
  let body;
  let topic: string | null = null;
  if (explain.kind === "term") {
    const term = TERMS[explain.term];
    title = term?.name ?? explain.term;
    body = <p>{term?.text ?? NOT_FOUND}</p>;
    topic = term?.topic ?? null;
  } else if (explain.kind === "rule") {
    title = ruleTitle(explain.rule);
    body = (
      <>
        <p>{explain.desc}</p>
        <p>{runLine(explain.points)}</p>
        <section className="ws-drawer__section">
          <h4>{SECTION_TITLES.todo}</h4>
          <p>{ruleTodo(explain.rule)}</p>
        </section>
      </>
    );
    topic = "special-causes";
  } else if (status === null) {
    title = NO_RESULT_TITLE;
    body = <p>{NO_RESULT_TEXT}</p>;
  } else if (explain.kind === "status") {
    const look = statusLook(status.level);
    title = (
      <>
        <span style={{ color: look.fill }} aria-hidden="true">
          {look.shape}
        </span>{" "}
        {look.label}
        {unit !== "" && <span className="ws-drawer__unit"> · {unit}</span>}
      </>
    );
    body = (
      <>
        {status.level !== "" && (
          <p>
            {status.index} {formatNumber(status.cpk, 2)} · {look.defaultThreshold.replace("Cpk", status.index)}
          </p>
        )}
        <SectionList s={status.level === "" ? NO_TOLERANCE_TEXTS : STATUS_TEXTS[status.level]} />
        {status.outOfLimits > 0 && <p className="ws-drawer__warn">{outWarning(status.outOfLimits)}</p>}
      </>
    );
    topic = "semaphore";
  } else {
    title = OUT_TITLE;
    body = (
      <>
        <p>{outLine(explain.points)}</p>
        <SectionList s={OUT_TEXTS} />
      </>
    );
    topic = "special-causes";
  }
  return (
    <aside className="ws-drawer" aria-label="Пояснение">
      <div className="ws-drawer__head">
        <h3>{title}</h3>
        <button type="button" className="button ws-drawer__close" aria-label="Закрыть" onClick={onClose}>
          ×
        </button>
      </div>
      {body}
      {onLearn !== null && topic !== null && (
        <button type="button" className="button" onClick={() => onLearn(topic)}>
          {LEARN_MORE}
        </button>
      )}
    </aside>
  );
}
