import { Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { errorMessage } from "../../api/client";
import { useApi } from "../../api/context";
import { getProtocol, unvoidProtocol, type Protocol } from "../../api/protocols";
import { ErrorNote } from "../../components/ErrorNote";
import { StatusBadge } from "../../components/StatusBadge";
import { VerdictBadge } from "../../components/VerdictBadge";
import type { CurrentUser } from "../../lib/current-user";
import { NO_VALUE } from "../../lib/numbers";
import { exportWorkbook, printProtocol } from "../../lib/protocol/output";
import { journalCopy } from "./export";
import { isVoided, localDateTime, orDash } from "./model";
import type { ImagesHandle } from "./StudyCharts";
import { StudyCharts } from "./study-charts";
import { StudyBoundary } from "./StudyBoundary";
import { readStudy, str, isObj, type Findings, type GrrView, type StudyView } from "./study";
import { T } from "./texts";
import { VoidDialog } from "./VoidDialog";

interface ProtocolPanelProps {
  id: number;
  user: CurrentUser;
  /** The protocol's voiding changed: the list reloads. */
  onChanged: () => void;
}

/** One protocol redrawn from its snapshot, with its print, workbook and voiding. */
export function ProtocolPanel({ id, user, onChanged }: ProtocolPanelProps) {
  const api = useApi();
  const [protocol, setProtocol] = useState<Protocol | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [voiding, setVoiding] = useState(false);
  const [tick, setTick] = useState(0);
  const charts = useRef<ImagesHandle>(null);
  const box = useRef<HTMLElement>(null);

  useEffect(() => {
    let live = true;
    getProtocol(api, id).then(
      (p) => {
        if (live) {
          setProtocol(p);
          setError(null);
        }
      },
      (e: unknown) => live && setError(errorMessage(e)),
    );
    return () => {
      live = false;
    };
  }, [api, id, tick]);

  useEffect(() => {
    box.current?.scrollIntoView?.({ block: "nearest" });
  }, []);

  const study = useMemo(() => (protocol === null ? null : readStudy(protocol.snapshot)), [protocol]);

  const changed = useCallback(() => {
    setTick((t) => t + 1);
    onChanged();
  }, [onChanged]);

  if (protocol === null) {
    return (
      <section ref={box} className="jr-panel" aria-label={T.panelTitle("")}>
        {error !== null ? <ErrorNote message={error} /> : <p className="hint-note">{T.loading}</p>}
      </section>
    );
  }

  const no = protocol.protocolNo;
  const damaged = (
    <p className="jr-damaged" role="alert">
      {T.damaged(no)}
    </p>
  );
  if (study === null) {
    return (
      <section ref={box} className="jr-panel" aria-label={T.panelTitle(no)}>
        {damaged}
      </section>
    );
  }

  const voided = isVoided(protocol);
  const snap = isObj(protocol.snapshot) ? protocol.snapshot : {};
  const unit = str(snap.unit);

  function print() {
    if (protocol === null) return;
    try {
      const images = charts.current?.images() ?? { chart: "", histogram: "" };
      if (!printProtocol(journalCopy(protocol), images)) {
        window.alert(T.printFailed(T.printBlocked));
      }
    } catch (e) {
      window.alert(T.printFailed(errorMessage(e)));
    }
  }

  async function exportXlsx() {
    if (protocol === null) return;
    setBusy(true);
    try {
      await exportWorkbook(api, journalCopy(protocol), charts.current?.images() ?? { chart: "", histogram: "" });
    } catch (e) {
      window.alert(T.exportFailed(errorMessage(e)));
    } finally {
      setBusy(false);
    }
  }

  async function unvoid() {
    try {
      await unvoidProtocol(api, id);
      changed();
    } catch (e) {
      setError(errorMessage(e));
    }
  }

  const line = [
    localDateTime(protocol.createdAt),
    orDash(protocol.partName),
    orDash(protocol.operator),
    T.batch(orDash(protocol.batchNo)),
    unit !== "" ? `${protocol.paramName}, ${unit}` : protocol.paramName,
  ].join(" · ");

  return (
    <section ref={box} className="jr-panel" aria-label={T.panelTitle(no)}>
      <div className="jr-panel__head">
        <h2 className="jr-panel__title">{T.panelTitle(no)}</h2>
        <div className="jr-panel__actions">
          <button type="button" className="button" onClick={print}>
            {T.print}
          </button>
          <button type="button" className="button" disabled={busy} onClick={() => void exportXlsx()}>
            {busy ? T.busy : T.xlsx}
          </button>
          {user.role === "admin" &&
            (voided ? (
              <button type="button" className="button" onClick={() => void unvoid()}>
                {T.unvoidButton}
              </button>
            ) : (
              <button type="button" className="button button--danger" onClick={() => setVoiding(true)}>
                {T.voidButton}
              </button>
            ))}
        </div>
      </div>
      {voided && (
        <div className="jr-voided" role="note">
          <strong>{T.voidedBlock}</strong>
          <span>{T.reason(orDash(protocol.voidReason))}</span>
        </div>
      )}
      <p className="jr-panel__line">{line}</p>
      {error !== null && <ErrorNote message={error} />}
      <StudyBoundary fallback={damaged}>
        <Study view={study} charts={charts} />
      </StudyBoundary>
      {voiding && (
        <VoidDialog
          id={id}
          protocolNo={no}
          onClose={() => setVoiding(false)}
          onVoided={() => {
            setVoiding(false);
            changed();
          }}
        />
      )}
    </section>
  );
}

function Study({ view, charts }: { view: StudyView; charts: React.Ref<ImagesHandle> }) {
  if (view.kind === "grr") {
    return <GrrCard view={view} />;
  }
  return (
    <>
      {view.kind === "attribute" ? (
        <p className="jr-figures">{view.line}</p>
      ) : (
        view.status !== null && (
          <div>
            <StatusBadge level={view.status} cpk={view.cpk} index={view.index} />
          </div>
        )
      )}
      <Suspense fallback={<p className="hint-note">{T.chartsLoading}</p>}>
        <StudyCharts.Component ref={charts} view={view} />
      </Suspense>
      <FindingsBlock findings={view} />
    </>
  );
}

/** The snapshot's figures, rule hits and conclusion, as the printed protocol has them. */
function FindingsBlock({ findings }: { findings: Findings }) {
  return (
    <>
      {findings.figures.length > 0 && (
        <section className="jr-findings" aria-label={T.figuresTitle}>
          <h3 className="jr-findings__title">{T.figuresTitle}</h3>
          <dl className="jr-totals">
            {findings.figures.map((f) => (
              <div key={f.label}>
                <dt>{f.label}</dt>
                <dd>{f.value}</dd>
              </div>
            ))}
          </dl>
        </section>
      )}
      <section className="jr-findings" aria-label={T.rulesTitle}>
        <h3 className="jr-findings__title">{T.rulesTitle}</h3>
        {findings.rules.length === 0 ? (
          <p className="hint-note">{T.noRules}</p>
        ) : (
          <ul className="jr-findings__rules">
            {findings.rules.map((line, i) => (
              <li key={i}>{line}</li>
            ))}
          </ul>
        )}
      </section>
      <Conclusion text={findings.conclusion} />
    </>
  );
}

function Conclusion({ text }: { text: string }) {
  if (text === "") {
    return null;
  }
  return (
    <section className="jr-findings" aria-label={T.conclusionTitle}>
      <h3 className="jr-findings__title">{T.conclusionTitle}</h3>
      <p className="jr-findings__text">{text}</p>
    </section>
  );
}

function GrrCard({ view }: { view: GrrView }) {
  return (
    <div className="jr-grr">
      <p className="jr-grr__title">{view.title}</p>
      <div className="jr-grr__bases">
        {view.bases.map((b) => (
          <div key={b.label} className="jr-grr__base">
            <span className="jr-grr__label">{b.label}</span>
            {b.verdict !== null ? <VerdictBadge verdict={b.verdict} /> : <span>{NO_VALUE}</span>}
            <span className="jr-grr__pct">{T.grrPct(b.pct)}</span>
          </div>
        ))}
      </div>
      <dl className="jr-grr__parts">
        {view.components.map((c) => (
          <div key={c.label}>
            <dt>{c.label}</dt>
            <dd>{c.text}</dd>
          </div>
        ))}
      </dl>
      <Conclusion text={view.conclusion} />
    </div>
  );
}
