import { useEffect, useState } from "react";
import { errorMessage } from "../../api/client";
import { useApi } from "../../api/context";
import {
  getLastVerification,
  runVerification,
  saveVerificationXlsx,
  type VerificationReport,
} from "../../api/verification";
import { ErrorNote } from "../../components/ErrorNote";
import { openPrint, verificationPrintHtml } from "../../lib/print";
import { commaNumber, groupCases, lreText, reportDate } from "./model";
import { T } from "./texts";
import "./verification.css";

type Loaded =
  { state: "loading" } | { state: "failed"; message: string } | { state: "ready"; report: VerificationReport | null };

/** The calculation verification: the last report, a new run, its print and workbook. */
export function VerificationScreen() {
  const api = useApi();
  const [loaded, setLoaded] = useState<Loaded>({ state: "loading" });
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    getLastVerification(api).then(
      (report) => live && setLoaded({ state: "ready", report }),
      (e: unknown) => live && setLoaded({ state: "failed", message: errorMessage(e) }),
    );
    return () => {
      live = false;
    };
  }, [api]);

  async function run() {
    setRunning(true);
    setError(null);
    try {
      setLoaded({ state: "ready", report: await runVerification(api) });
    } catch (e) {
      setError(T.runFailed(errorMessage(e)));
    } finally {
      setRunning(false);
    }
  }

  const report = loaded.state === "ready" ? loaded.report : null;

  function print() {
    if (report !== null && !openPrint(verificationPrintHtml(report))) {
      setError(T.popupBlocked);
    }
  }

  async function xlsx() {
    if (report === null) {
      return;
    }
    setError(null);
    try {
      await saveVerificationXlsx(api, T.fileName(reportDate(report)));
    } catch (e) {
      setError(T.xlsxFailed(errorMessage(e)));
    }
  }

  return (
    <div className="verification">
      <h1 className="screen-heading">{T.heading}</h1>
      <p className="hint-note">{T.intro}</p>
      <div className="verification__actions">
        <button type="button" className="button button--primary" disabled={running} onClick={() => void run()}>
          {running ? T.running : T.run}
        </button>
        <button type="button" className="button" disabled={report === null || running} onClick={print}>
          {T.print}
        </button>
        <button type="button" className="button" disabled={report === null || running} onClick={() => void xlsx()}>
          {T.xlsx}
        </button>
      </div>
      {error !== null && <ErrorNote message={error} />}
      {loaded.state === "loading" && <p className="hint-note">{T.loading}</p>}
      {loaded.state === "failed" && <ErrorNote message={loaded.message} />}
      {loaded.state === "ready" && report === null && <p className="hint-note">{T.never}</p>}
      {report !== null && <ReportView report={report} />}
    </div>
  );
}

function PassBadge({ passed }: { passed: boolean }) {
  return (
    <span className="verification__badge" data-passed={passed ? "yes" : "no"}>
      {passed ? T.passed : T.failed}
    </span>
  );
}

function ReportView({ report }: { report: VerificationReport }) {
  const inst = report.installation;
  const total = report.casesPassed + report.casesFailed;
  const facts: [string, string][] = [
    [T.facts.version, inst.version],
    [T.facts.commit, inst.commit],
    [T.facts.buildType, inst.buildType],
    [T.facts.compiler, inst.compiler],
    [T.facts.os, inst.os],
    [T.facts.sqlite, inst.sqliteVersion],
    [T.facts.schema, String(inst.schemaVersion)],
    [T.facts.manifest, inst.manifest],
    [T.facts.ranAt, report.ranAt],
    [T.facts.user, report.user],
  ];
  return (
    <>
      <p className={report.passed ? "ok-note" : "error-note"} role="status">
        <PassBadge passed={report.passed} /> <span>{report.passed ? T.verdictPassed : T.verdictFailed}</span>
      </p>
      <p className="hint-note">
        {T.ranLine(report.ranAt, report.user)} · {T.summary(report.casesPassed, total, report.durationMs)}
      </p>
      <section aria-labelledby="verification-iq">
        <h2 id="verification-iq" className="verification__title">
          {T.installation}
        </h2>
        <dl className="verification__facts">
          {facts.map(([label, value]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
        {inst.problems.length > 0 && (
          <div className="error-note" role="alert">
            <b>{T.problems}:</b>
            <ul>
              {inst.problems.map((p) => (
                <li key={p}>{p}</li>
              ))}
            </ul>
          </div>
        )}
        <table className="verification__table">
          <caption>{T.files}</caption>
          <thead>
            <tr>
              <th>{T.columns.file}</th>
              <th>{T.columns.sha}</th>
              <th>{T.columns.expected}</th>
              <th>{T.columns.result}</th>
            </tr>
          </thead>
          <tbody>
            {inst.files.map((f) => (
              <tr key={f.name} data-passed={f.ok ? "yes" : "no"}>
                <td>{f.name}</td>
                <td className="verification__hash">{f.sha256}</td>
                <td className="verification__hash">{f.expected ?? T.fileNoManifest}</td>
                <td>
                  <PassBadge passed={f.ok} />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </section>
      <section aria-labelledby="verification-oq">
        <h2 id="verification-oq" className="verification__title">
          {T.operation}
        </h2>
        <table className="verification__table">
          <thead>
            <tr>
              <th>{T.columns.name}</th>
              <th>{T.columns.quantity}</th>
              <th>{T.columns.certified}</th>
              <th>{T.columns.computed}</th>
              <th>{T.columns.lre}</th>
              <th>{T.columns.required}</th>
              <th>{T.columns.result}</th>
            </tr>
          </thead>
          {groupCases(report.cases).map((g) => (
            <tbody key={g.group}>
              <tr className="verification__group">
                <th colSpan={7}>{g.group}</th>
              </tr>
              {g.cases.map((c, i) => (
                <tr key={`${c.name}:${c.quantity}:${i}`} data-passed={c.passed ? "yes" : "no"}>
                  <td>{c.name}</td>
                  <td>
                    {c.quantity}
                    {c.note !== "" && <div className="verification__note">{c.note}</div>}
                  </td>
                  <td className="verification__num">{commaNumber(c.certified)}</td>
                  <td className="verification__num">{commaNumber(c.computed)}</td>
                  <td className="verification__num">{lreText(c.lre)}</td>
                  <td>{c.required}</td>
                  <td>
                    <PassBadge passed={c.passed} />
                  </td>
                </tr>
              ))}
            </tbody>
          ))}
        </table>
      </section>
    </>
  );
}
