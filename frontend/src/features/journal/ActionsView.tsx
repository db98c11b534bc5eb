import { useCallback, useEffect, useRef, useState } from "react";
import { auditExportPath, listAudit, verifyAudit, type AuditEntry } from "../../api/audit";
import { errorMessage } from "../../api/client";
import { useApi } from "../../api/context";
import { ErrorNote } from "../../components/ErrorNote";
import type { CurrentUser } from "../../lib/current-user";
import { changeLines, changesShow, verificationText } from "./audit-words";
import { actionLabel, actorText, localDateTime, objectText, utcText } from "./model";
import { ENTITY_LABELS, T } from "./texts";

/** Entries asked for per page. */
export const AUDIT_PAGE = 200;

/** A record's details, its changes "поле: было → стало" and its reason. */
function DetailsCell({ entry }: { entry: AuditEntry }) {
  const lines = changeLines(entry.changes);
  const reason = entry.reason ?? "";
  // A reason the details or the changes already show is not said twice.
  const showReason = reason !== "" && !entry.details.includes(reason) && !changesShow(entry.changes, reason);
  return (
    <td className="jr-details">
      {entry.details}
      {lines.map((line) => (
        <div key={line} className="jr-change">
          {line}
        </div>
      ))}
      {showReason && <div className="jr-change">{T.reasonLine(reason)}</div>}
    </td>
  );
}

/** "Проверить целостность" (administrators) and the trail's workbook, with their results in words. */
function ChainTools({ entity, admin }: { entity: string; admin: boolean }) {
  const api = useApi();
  const [busy, setBusy] = useState<"verify" | "xlsx" | null>(null);
  const [result, setResult] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const verify = () => {
    setBusy("verify");
    setError(null);
    verifyAudit(api)
      .then(
        (v) => setResult(verificationText(v)),
        (e: unknown) => {
          setResult(null);
          setError(T.verifyFailed(errorMessage(e)));
        },
      )
      .finally(() => setBusy(null));
  };
  const download = () => {
    setBusy("xlsx");
    setError(null);
    api
      .saveFile(auditExportPath(entity), `audit_${utcText(new Date()).slice(0, 10)}.xlsx`)
      .catch((e: unknown) => setError(T.auditXlsxFailed(errorMessage(e))))
      .finally(() => setBusy(null));
  };
  return (
    <>
      {admin && (
        <button type="button" className="button" disabled={busy !== null} onClick={verify}>
          {busy === "verify" ? T.verifying : T.verify}
        </button>
      )}
      <button type="button" className="button" disabled={busy !== null} onClick={download}>
        {busy === "xlsx" ? T.busy : T.auditXlsx}
      </button>
      {result !== null && (
        <p className="jr-chain" role="status">
          {result}
        </p>
      )}
      {error !== null && <ErrorNote message={error} />}
    </>
  );
}

/** The audit trail, newest first, in pages of 200. */
export function ActionsView({ user }: { user?: CurrentUser }) {
  const api = useApi();
  const [entity, setEntity] = useState("");
  const [entries, setEntries] = useState<AuditEntry[] | null>(null);
  const [more, setMore] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const generation = useRef(0);

  /** Loads the page after `before` (0: the first page, which replaces the list). */
  const load = useCallback(
    (before: number) => {
      const gen = ++generation.current;
      listAudit(api, { entity, limit: AUDIT_PAGE, before }).then(
        (page) => {
          if (gen !== generation.current) return;
          setEntries((old) => (before === 0 || old === null ? page : [...old, ...page]));
          setMore(page.length === AUDIT_PAGE);
          setError(null);
          setBusy(false);
        },
        (e: unknown) => {
          if (gen !== generation.current) return;
          setError(errorMessage(e));
          setBusy(false);
        },
      );
    },
    [api, entity],
  );

  useEffect(() => {
    load(0);
  }, [load]);

  const last = entries?.at(-1)?.id ?? 0;
  const loadMore = () => {
    setBusy(true);
    load(last);
  };

  return (
    <section className="jr-list" aria-label={T.viewActions}>
      <div className="jr-filters">
        <label className="jr-date">
          {T.entity}
          <select className="jr-input" value={entity} onChange={(e) => setEntity(e.target.value)}>
            <option value="">{T.entityAll}</option>
            {ENTITY_LABELS.map(([code, label]) => (
              <option key={code} value={code}>
                {label}
              </option>
            ))}
          </select>
        </label>
        <button type="button" className="button" onClick={() => load(0)}>
          {T.refresh}
        </button>
        <ChainTools entity={entity} admin={user?.role === "admin"} />
      </div>
      {error !== null && <ErrorNote message={error} />}
      {entries === null ? (
        error === null && <p className="hint-note">{T.loading}</p>
      ) : (
        <>
          <p className="jr-count">{T.count(entries.length)}</p>
          {entries.length === 0 ? (
            <p className="jr-empty">{T.noActions}</p>
          ) : (
            <div className="jr-table-box jr-table-box--tall">
              <table className="jr-table">
                <thead>
                  <tr>
                    <th>{T.colWhen}</th>
                    <th>{T.colWho}</th>
                    <th>{T.colAction}</th>
                    <th>{T.colObject}</th>
                    <th>{T.colDetails}</th>
                  </tr>
                </thead>
                <tbody>
                  {entries.map((e) => (
                    <tr key={e.id} className="jr-row jr-row--static">
                      <td className="jr-nowrap">{localDateTime(e.createdAt)}</td>
                      <td>{actorText(e)}</td>
                      <td>{actionLabel(e.action)}</td>
                      <td className="jr-nowrap">{objectText(e.entity, e.entityId)}</td>
                      <DetailsCell entry={e} />
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )}
          {more && (
            <button type="button" className="button jr-more" disabled={busy} onClick={loadMore}>
              {busy ? T.busy : T.more}
            </button>
          )}
        </>
      )}
    </section>
  );
}
