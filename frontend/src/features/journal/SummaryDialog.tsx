import { useEffect, useRef, useState } from "react";
import { errorMessage, saveBlob } from "../../api/client";
import { useConfig } from "../../api/config-context";
import { useApi } from "../../api/context";
import { protocolSummary, type ProtocolKind, type ProtocolSummaryReport } from "../../api/protocols";
import { summaryWorkbook } from "../../api/report";
import { ErrorNote } from "../../components/ErrorNote";
import type { CurrentUser } from "../../lib/current-user";
import { NO_TOLERANCE_LOOK, STATUS_LEVELS, STATUS_LOOK } from "../../lib/status";
import { NO_VALUE } from "../../lib/numbers";
import { VERDICT_LOOK } from "../../lib/verdict";
import type { Verdict } from "../../api/msa";
import { summaryRequest } from "./export";
import { dayText, fromInstant, shareText, statusSum, summaryFileName, toInstant, ungradedCount } from "./model";
import { T } from "./texts";

interface SummaryDialogProps {
  /** The journal's filters as typed: days yyyy-mm-dd (or empty) and the kind. */
  filter: { from: string; to: string; kind: ProtocolKind | "" };
  user: CurrentUser;
  onClose: () => void;
}

const VERDICTS: readonly Verdict[] = ["acceptable", "conditional", "unacceptable"];

/** The period summary of the journal's current filters, and its workbook. */
export function SummaryDialog({ filter, user, onClose }: SummaryDialogProps) {
  const api = useApi();
  const config = useConfig();
  const dialog = useRef<HTMLDialogElement>(null);
  const [report, setReport] = useState<ProtocolSummaryReport | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const { from, to, kind } = filter;

  useEffect(() => {
    const d = dialog.current;
    if (d !== null && !d.open) {
      d.showModal?.();
    }
  }, []);

  useEffect(() => {
    let live = true;
    protocolSummary(api, { from: fromInstant(from), to: toInstant(to), kind }).then(
      (r) => {
        if (live) {
          setReport(r);
          setError(null);
        }
      },
      (e: unknown) => live && setError(errorMessage(e)),
    );
    return () => {
      live = false;
    };
  }, [api, from, to, kind]);

  async function download() {
    if (report === null) return;
    setBusy(true);
    setError(null);
    try {
      const body = summaryRequest(report, { from, to, kind }, user.name, config?.workshops);
      saveBlob(await summaryWorkbook(api, body), summaryFileName(from, to));
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setBusy(false);
    }
  }

  const sum = report === null ? 0 : statusSum(report);
  return (
    <dialog ref={dialog} className="dialog jr-summary" aria-labelledby="summary-title" onClose={onClose}>
      <h2 id="summary-title" className="dialog__title">
        {T.summaryTitle}
      </h2>
      <p className="jr-dialog-text">
        {from.trim() !== "" ? T.summaryFrom(dayText(from)) : T.summaryFromOpen}{" "}
        {to.trim() !== "" ? T.summaryTo(dayText(to)) : T.summaryToOpen}
      </p>
      {error !== null && <ErrorNote message={error} />}
      {report !== null && (
        <div className="jr-summary__body">
          <dl className="jr-totals">
            <div>
              <dt>{T.summaryTotal}</dt>
              <dd>{report.total}</dd>
            </div>
            <div>
              <dt>{T.summaryVoided}</dt>
              <dd>{report.voided}</dd>
            </div>
          </dl>
          <h3 className="jr-subhead">{T.summaryByStatus}</h3>
          <table className="jr-table jr-table--small">
            <thead>
              <tr>
                <th>{T.summaryStatus}</th>
                <th className="jr-num">{T.summaryCount}</th>
                <th className="jr-num">{T.summaryShare}</th>
              </tr>
            </thead>
            <tbody>
              {STATUS_LEVELS.map((level) => (
                <tr key={level}>
                  <td>
                    <span aria-hidden="true" style={{ color: STATUS_LOOK[level].fill }}>
                      {STATUS_LOOK[level].shape}
                    </span>{" "}
                    {STATUS_LOOK[level].label}
                  </td>
                  <td className="jr-num">{report.byStatus[level]}</td>
                  <td className="jr-num">{shareText(report.byStatus[level], sum)}</td>
                </tr>
              ))}
              {/* Charts without a tolerance are not graded: counted apart, outside the shares. */}
              <tr>
                <td>
                  <span aria-hidden="true">{NO_TOLERANCE_LOOK.shape}</span> {NO_TOLERANCE_LOOK.label}
                </td>
                <td className="jr-num">{ungradedCount(report)}</td>
                <td className="jr-num">{NO_VALUE}</td>
              </tr>
            </tbody>
          </table>
          <h3 className="jr-subhead">{T.summaryByProduct}</h3>
          {report.byProduct.length === 0 ? (
            <p className="hint-note">{T.summaryNoProducts}</p>
          ) : (
            <table className="jr-table jr-table--small">
              <thead>
                <tr>
                  <th>{T.summaryProduct}</th>
                  <th className="jr-num">{T.summaryCount}</th>
                  <th className="jr-num">{T.summaryCritical}</th>
                </tr>
              </thead>
              <tbody>
                {report.byProduct.map((p) => (
                  <tr key={p.partName}>
                    <td>{p.partName.trim() === "" ? T.summaryNoPart : p.partName}</td>
                    <td className="jr-num">{p.total}</td>
                    <td className="jr-num">{p.critical}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          <h3 className="jr-subhead">{T.summaryGrr}</h3>
          <table className="jr-table jr-table--small">
            <thead>
              <tr>
                <th>{T.summaryVerdict}</th>
                <th className="jr-num">{T.summaryCount}</th>
              </tr>
            </thead>
            <tbody>
              {VERDICTS.map((v) => (
                <tr key={v}>
                  <td>{VERDICT_LOOK[v].label}</td>
                  <td className="jr-num">{report.grr[v]}</td>
                </tr>
              ))}
            </tbody>
          </table>
          <p className="hint-note">{T.summaryNote}</p>
        </div>
      )}
      <div className="dialog__actions">
        <button type="button" className="button" disabled={report === null || busy} onClick={() => void download()}>
          {busy ? T.busy : T.summaryDownload}
        </button>
        <button type="button" className="button button--primary" onClick={onClose}>
          {T.close}
        </button>
      </div>
    </dialog>
  );
}
