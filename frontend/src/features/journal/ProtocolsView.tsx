import { memo, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { errorMessage } from "../../api/client";
import { useApi } from "../../api/context";
import { listProtocols, type ProtocolKind, type ProtocolSummary } from "../../api/protocols";
import { ErrorNote } from "../../components/ErrorNote";
import { StatusBadge } from "../../components/StatusBadge";
import { VerdictBadge } from "../../components/VerdictBadge";
import type { CurrentUser } from "../../lib/current-user";
import { fromInstant, isVoided, localDateTime, orDash, statusCell, toInstant, voidTipParts } from "./model";
import { ProtocolPanel } from "./ProtocolPanel";
import { prepareStudyCharts } from "./study-charts";
import { SummaryDialog } from "./SummaryDialog";
import { T } from "./texts";

/** The list reloads this long after the last change of a filter. */
export const RELOAD_DELAY_MS = 300;

type KindFilter = ProtocolKind | "";

const KINDS: readonly (readonly [KindFilter, string])[] = [
  ["", T.kindAll],
  ["SPC", "SPC"],
  ["MSA", "MSA"],
];

export function ProtocolsView({ user }: { user: CurrentUser }) {
  const api = useApi();
  const [kind, setKind] = useState<KindFilter>("");
  const [query, setQuery] = useState("");
  const [from, setFrom] = useState("");
  const [to, setTo] = useState("");
  const [hideVoided, setHideVoided] = useState(false);
  const [rows, setRows] = useState<ProtocolSummary[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [openId, setOpenId] = useState<number | null>(null);
  const [summaryOpen, setSummaryOpen] = useState(false);
  const [tick, setTick] = useState(0);
  const immediate = useRef(true);

  useEffect(() => {
    const delay = immediate.current ? 0 : RELOAD_DELAY_MS;
    immediate.current = false;
    let live = true;
    const timer = setTimeout(() => {
      listProtocols(api, { query, from: fromInstant(from), to: toInstant(to), kind }).then(
        (list) => {
          if (live) {
            setRows(list);
            setError(null);
          }
        },
        (e: unknown) => live && setError(errorMessage(e)),
      );
    }, delay);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [api, kind, query, from, to, tick]);

  // The charting code is fetched and warmed up while the list loads, so that the first protocol opens without waiting for it.
  useEffect(() => {
    prepareStudyCharts();
  }, []);

  const reload = useCallback(() => {
    immediate.current = true;
    setTick((t) => t + 1);
  }, []);

  const shown = useMemo(
    () => (rows === null ? [] : hideVoided ? rows.filter((r) => !isVoided(r)) : rows),
    [rows, hideVoided],
  );
  const hidden = rows === null ? 0 : rows.length - shown.length;
  const filtered = kind !== "" || query.trim() !== "" || from !== "" || to !== "";
  const open = useCallback((id: number) => setOpenId(id), []);

  return (
    <div className={openId === null ? "jr-body" : "jr-body jr-body--open"}>
      <section className="jr-list" aria-label={T.viewProtocols}>
        <div className="jr-filters">
          <div className="jr-kinds" role="group" aria-label={T.colKind}>
            {KINDS.map(([k, label]) => (
              <button
                key={label}
                type="button"
                className="jr-toggle"
                aria-pressed={kind === k}
                onClick={() => setKind(k)}
              >
                {label}
              </button>
            ))}
          </div>
          <input
            className="jr-input jr-search"
            type="search"
            placeholder={T.search}
            aria-label={T.search}
            value={query}
            onChange={(e) => setQuery(e.target.value)}
          />
          <label className="jr-date">
            {T.dateFrom}
            <input className="jr-input" type="date" value={from} onChange={(e) => setFrom(e.target.value)} />
          </label>
          <label className="jr-date">
            {T.dateTo}
            <input className="jr-input" type="date" value={to} onChange={(e) => setTo(e.target.value)} />
          </label>
          <label className="jr-check" title={T.hideVoidedTip}>
            <input type="checkbox" checked={hideVoided} onChange={(e) => setHideVoided(e.target.checked)} />
            {T.hideVoided}
          </label>
          <button type="button" className="button" onClick={() => setSummaryOpen(true)}>
            {T.summaryButton}
          </button>
        </div>
        {error !== null && <ErrorNote message={error} />}
        {rows === null ? (
          error === null && <p className="hint-note">{T.loading}</p>
        ) : (
          <>
            <p className="jr-count">
              {T.count(shown.length)}
              {hidden > 0 && T.hiddenCount(hidden)}
            </p>
            {shown.length === 0 ? (
              <div className="jr-empty">
                {hidden === 0 && filtered && <p className="jr-empty__cause">{T.noneMatch}</p>}
                <p>{hidden > 0 ? T.allHidden(hidden) : T.noneFound}</p>
              </div>
            ) : (
              <ProtocolTable rows={shown} openId={openId} onOpen={open} />
            )}
          </>
        )}
      </section>
      {openId !== null && <ProtocolPanel key={openId} id={openId} user={user} onChanged={reload} />}
      {summaryOpen && <SummaryDialog filter={{ from, to, kind }} user={user} onClose={() => setSummaryOpen(false)} />}
    </div>
  );
}

interface TableProps {
  rows: ProtocolSummary[];
  openId: number | null;
  onOpen: (id: number) => void;
}

const ProtocolTable = memo(function ProtocolTable({ rows, openId, onOpen }: TableProps) {
  return (
    <div className="jr-table-box">
      <table className="jr-table">
        <thead>
          <tr>
            <th>{T.colNo}</th>
            <th>{T.colKind}</th>
            <th>{T.colDate}</th>
            <th>{T.colPart}</th>
            <th>{T.colParam}</th>
            <th>{T.colStatus}</th>
            <th>{T.colOperator}</th>
            <th>{T.colBatch}</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((r) => (
            <ProtocolRow key={r.id} row={r} selected={r.id === openId} onOpen={onOpen} />
          ))}
        </tbody>
      </table>
    </div>
  );
});

const ProtocolRow = memo(function ProtocolRow({
  row,
  selected,
  onOpen,
}: {
  row: ProtocolSummary;
  selected: boolean;
  onOpen: (id: number) => void;
}) {
  const cell = statusCell(row.status, row.kind);
  const voided = isVoided(row);
  const tip = voided ? T.voidTip(...voidTipParts(row)) : undefined;
  return (
    <tr
      className={voided ? "jr-row jr-row--voided" : "jr-row"}
      title={tip}
      aria-selected={selected}
      tabIndex={0}
      onClick={() => onOpen(row.id)}
      onKeyDown={(e) => {
        if (e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          onOpen(row.id);
        }
      }}
    >
      <td className="jr-no">
        <span>{orDash(row.protocolNo)}</span>
        {voided && (
          <span className="jr-void-badge" title={tip}>
            {T.voidBadge}
          </span>
        )}
      </td>
      <td>{row.kind === "MSA" ? "MSA" : "SPC"}</td>
      <td>{localDateTime(row.createdAt)}</td>
      <td>{row.partName}</td>
      <td>{row.paramName}</td>
      <td>
        {"level" in cell ? (
          <StatusBadge level={cell.level} />
        ) : cell.verdict !== undefined ? (
          <VerdictBadge verdict={cell.verdict} label={cell.text} />
        ) : (
          cell.text
        )}
      </td>
      <td>{row.operator}</td>
      <td>{row.batchNo}</td>
    </tr>
  );
});
