import { useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";
import { errorMessage, saveBlob } from "../../api/client";
import type { VariableChartType, AttributeChartType } from "../../api/compute";
import { useConfig } from "../../api/config-context";
import { useApi } from "../../api/context";
import type { Session } from "../../api/drafts";
import { addEvent, deleteEvent, listEvents, type SessionEvent } from "../../api/events";
import { nextProtocolNo, saveProtocol } from "../../api/protocols";
import { spcWorkbook, spcWorkbookName } from "../../api/report";
import type { ChartHandle } from "../../components/charts/EChart";
import { ErrorNote } from "../../components/ErrorNote";
import type { CurrentUser } from "../../lib/current-user";
import { attributePrintHtml, openPrint, spcPrintHtml } from "../../lib/print";
import type { Selection } from "../../lib/selection";
import { attributeSnapshot, protocolMeta, protocolStatus, variableSnapshot, type Snapshot } from "../../lib/snapshot";
import {
  applyPaste,
  emptyCells,
  MAX_CELLS,
  padToRows,
  rowCount,
  rowsWithData,
  splitPaste,
  TouchedCells,
} from "./cells";
import { Drawer, type DrawerStatus } from "./Drawer";
import { DEFAULT_EVENT_TYPES, EventsPanel } from "./EventsPanel";
import type { Explain } from "./explain";
import { Grid, type ScrollRequest } from "./Grid";
import { columnHeaders, gridColumns, tolerancesOf } from "./model";
import { ProtocolPanel, today, type ProtocolForm } from "./ProtocolPanel";
import { AttributeView, DetectionBlock, VariableView } from "./ResultViews";
import { T } from "./texts";
import { useComputation, useDetection, type DetectMode } from "./use-computation";
import { useDraft } from "./use-draft";
import "./workspace.css";

const INITIAL_ROWS = 10;
const PASTE_NOTE_MS = 4000;
const HIGHLIGHT_MS = 1000;

interface WorkspaceProps {
  selection: Selection;
  user: CurrentUser;
  /** Opens a learning topic; null for users who may not open the section. */
  onLearn: ((topic: string) => void) | null;
}

interface Saved {
  number: string;
  signature: string;
  snapshot: Snapshot;
}

function localDateTime(iso: string): string {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? iso : d.toLocaleString("ru-RU", { dateStyle: "short", timeStyle: "short" });
}

/** The measurement workspace of one characteristic: grid, draft, chart, protocol. */
export function WorkspaceScreen({ selection, user, onLearn }: WorkspaceProps) {
  const api = useApi();
  const config = useConfig();
  const { product, operation, characteristic: ch } = selection;
  const code = ch.suggestedChart;
  const cols = gridColumns(code, ch.subgroupSize);
  const headers = useMemo(() => columnHeaders(code, cols), [code, cols]);
  const tolerances = useMemo(() => tolerancesOf(ch), [ch]);

  const [cells, setCells] = useState<string[]>(() => emptyCells(INITIAL_ROWS, cols));
  // Cells left once or pasted: a mutable set (a paste may mark millions), redrawn by the version.
  const [touched] = useState(() => new TouchedCells(cols));
  const [, setTouchVersion] = useState(0);
  const [batchNo, setBatchNo] = useState("");
  const [events, setEvents] = useState<SessionEvent[]>([]);
  const [eventError, setEventError] = useState("");
  const [infoNotes, setInfoNotes] = useState<string[]>([]);
  const [pasteNote, setPasteNote] = useState("");
  const [highlight, setHighlight] = useState<number | null>(null);
  const [scroll, setScroll] = useState<ScrollRequest | null>(null);
  const [bins, setBins] = useState(0);
  const [showTolerances, setShowTolerances] = useState(true);
  const [labels, setLabels] = useState(false);
  const [detectMode, setDetectMode] = useState<DetectMode>("off");
  const [useNominal, setUseNominal] = useState(false);
  const [explain, setExplain] = useState<Explain | null>(null);
  const [form, setForm] = useState<ProtocolForm>({ protocolNo: "", date: today(), workshop: operation.workshop });
  const [busy, setBusy] = useState<"pdf" | "xlsx" | null>(null);
  const saved = useRef<Saved | null>(null);
  const pairRef = useRef<ChartHandle>(null);
  const histRef = useRef<ChartHandle>(null);
  const attrRef = useRef<ChartHandle>(null);
  const timers = useRef<{ paste?: ReturnType<typeof setTimeout>; highlight?: ReturnType<typeof setTimeout> }>({});

  const latest = useRef({ cells, batchNo });
  useLayoutEffect(() => {
    latest.current = { cells, batchNo };
  });

  const addInfo = useCallback((note: string, replacing?: (n: string) => boolean) => {
    setInfoNotes((ns) => [...ns.filter((n) => n !== note && !(replacing?.(n) ?? false)), note]);
  }, []);

  const draft = useDraft({
    api,
    characteristicId: ch.id,
    userId: user.id,
    userName: user.name,
    content: () => latest.current,
    onFound: (d: Session) => {
      listEvents(api, d.id).then(
        (list) => setEvents(list),
        () => addInfo(T.eventsNotLoaded),
      );
    },
    onRestore: (d: Session) => {
      setCells(padToRows(d.cells, cols));
      setBatchNo(d.batchNo);
      addInfo(T.restored(localDateTime(d.updatedAt)));
    },
  });

  const computed = useComputation(api, { code, cells, cols, tolerances, bins, subgroupSize: ch.subgroupSize });
  const variable = computed.variable;
  const attribute = computed.attribute;
  const detection = useDetection(api, variable, detectMode, useNominal && ch.nominal !== null ? ch.nominal : null);

  // The drawer closes when the result it explains disappears (terms stay).
  const hasResult = variable !== null || attribute !== null;
  const shownExplain = explain !== null && explain.kind !== "term" && !hasResult ? null : explain;

  const edit = useCallback(
    (i: number, text: string) => {
      setCells((cs) => {
        const next = cs.slice();
        next[i] = text;
        return next;
      });
      draft.saver.changed();
    },
    [draft.saver],
  );

  const leave = useCallback(
    (i: number) => {
      if (touched.add(i)) {
        setTouchVersion((v) => v + 1);
      }
    },
    [touched],
  );

  const paste = useCallback(
    (row: number, col: number, text: string) => {
      const room = Math.floor(MAX_CELLS / cols) - row;
      const block = splitPaste(text, cols - col, Math.max(0, room));
      if (block.length === 0) {
        return;
      }
      const result = applyPaste(latest.current.cells, cols, row, col, block);
      touched.addBlock(result.block);
      setTouchVersion((v) => v + 1);
      setCells(result.cells);
      draft.saver.changed();
      setPasteNote(block.length < room ? T.pasted(block.length) : `${T.pasted(block.length)} · ${T.gridFull}`);
      clearTimeout(timers.current.paste);
      timers.current.paste = setTimeout(() => setPasteNote(""), PASTE_NOTE_MS);
    },
    [cols, draft.saver, touched],
  );

  function addRow() {
    const next = [...cells, ...emptyCells(1, cols)];
    setCells(next);
    draft.saver.changed();
    const row = rowCount(next, cols) - 1;
    setHighlight(row);
    clearTimeout(timers.current.highlight);
    timers.current.highlight = setTimeout(() => setHighlight(null), HIGHLIGHT_MS);
    setScroll((s) => ({ to: rowsWithData(next, cols) === 0 ? "top" : "bottom", seq: (s?.seq ?? 0) + 1 }));
  }

  function removeRow() {
    if (rowCount(cells, cols) <= 1) {
      return;
    }
    setCells(cells.slice(0, (rowCount(cells, cols) - 1) * cols));
    draft.saver.changed();
  }

  function clearAll() {
    touched.clear();
    setCells(emptyCells(INITIAL_ROWS, cols));
    draft.saver.changed();
  }

  function changeBatch(b: string) {
    setBatchNo(b);
    draft.saver.changed();
  }

  async function addProcessEvent(pointIndex: number, eventType: string, comment: string): Promise<boolean> {
    const gen = draft.saver.generation();
    try {
      const sessionId = await draft.saver.ensure();
      const ev = await addEvent(api, { sessionId, pointIndex, eventType, comment, createdBy: user.name });
      if (gen === draft.saver.generation()) {
        setEvents((es) => [...es, ev]);
      }
      setEventError("");
      return true;
    } catch (e) {
      setEventError(`Событие НЕ сохранено: ${errorMessage(e)}`);
      return false;
    }
  }

  function removeEvent(id: number) {
    deleteEvent(api, id).then(
      () => setEvents((es) => es.filter((e) => e.id !== id)),
      () => {},
    );
  }

  function drawNumber() {
    nextProtocolNo(api, "SPC", form.workshop).then(
      (no) => setForm((f) => ({ ...f, protocolNo: no })),
      (e: unknown) => window.alert(`Номер протокола: ${errorMessage(e)}`),
    );
  }

  /** Saves the protocol once per content; null when saving failed (the export does not happen). */
  async function saveOnce(): Promise<Snapshot | null> {
    const signature = `${JSON.stringify(cells)}|${batchNo}|${bins}`;
    const last = saved.current;
    if (last !== null && last.signature === signature && form.protocolNo === last.number) {
      return last.snapshot;
    }
    const meta = protocolMeta(
      {
        protocolNo: form.protocolNo.trim(),
        date: form.date,
        operator: user.name,
        workshop: form.workshop,
        partName: product.name,
        drawingNo: product.drawingNo,
        batchNo,
      },
      config,
    );
    const protocolEvents = events.map(({ pointIndex, eventType, comment, createdBy, createdAt }) => ({
      pointIndex,
      eventType,
      comment,
      createdBy,
      createdAt,
    }));
    let snapshot: Snapshot;
    if (variable !== null && tolerances !== null) {
      snapshot = variableSnapshot({
        meta,
        paramName: ch.name,
        unit: ch.unit,
        chartType: variable.result.chartType,
        values: variable.values,
        subgroups: variable.subgroups ?? undefined,
        tolerances,
        result: variable.result,
        events: protocolEvents,
      });
    } else if (attribute !== null) {
      const d = attribute.data;
      snapshot = attributeSnapshot({
        meta,
        paramName: ch.name,
        unit: ch.unit,
        chartType: d.chartType as AttributeChartType,
        attribute: attribute.result.attribute,
        conclusion: attribute.result.conclusion,
        counts: d.counts,
        sampleSizes: d.sampleSizes,
        sampleSize: d.sampleSize,
        events: protocolEvents,
      });
    } else {
      return null;
    }
    try {
      const rec = await saveProtocol(api, {
        protocolNo: meta.protocolNo,
        workshop: form.workshop,
        characteristicId: ch.id,
        sessionId: draft.saver.draftId(),
        userId: user.id,
        paramName: ch.name,
        partName: product.name,
        operator: user.name,
        batchNo,
        status: protocolStatus(snapshot),
        snapshot,
      });
      snapshot.meta.protocolNo = rec.protocolNo;
      saved.current = { number: rec.protocolNo, signature, snapshot };
      setForm((f) => ({ ...f, protocolNo: rec.protocolNo }));
      draft.saver.closed();
      setEvents([]);
      addInfo(`Протокол ${rec.protocolNo} — в журнале`, (n) => n.startsWith("Протокол "));
      return snapshot;
    } catch (e) {
      window.alert(`Протокол не сохранён в журнал: ${errorMessage(e)}`);
      return null;
    }
  }

  async function exportPdf() {
    setBusy("pdf");
    try {
      const s = await saveOnce();
      if (s === null) {
        return;
      }
      const html =
        "attribute" in s
          ? attributePrintHtml(s, { chart: attrRef.current?.png() ?? "" })
          : "result" in s
            ? spcPrintHtml(s, { chart: pairRef.current?.png() ?? "", histogram: histRef.current?.png() ?? "" })
            : null;
      if (html === null || !openPrint(html)) {
        window.alert("Печать: окно протокола не открылось — разрешите всплывающие окна для программы.");
      }
    } catch (e) {
      window.alert(`Печать: ${errorMessage(e)}`);
    } finally {
      setBusy(null);
    }
  }

  async function exportXlsx() {
    setBusy("xlsx");
    try {
      const s = await saveOnce();
      if (s === null) {
        return;
      }
      const { signAuthorRole: _a, signCheckerRole: _r, signCheckerName: _n, ...meta } = s.meta;
      void _a;
      void _r;
      void _n;
      const name = spcWorkbookName(s.meta.protocolNo, ch.name);
      let blob: Blob;
      if ("attribute" in s) {
        blob = await spcWorkbook(api, {
          meta,
          paramName: s.paramName,
          unit: s.unit,
          chartType: s.chartType,
          counts: s.counts,
          sampleSizes: s.sampleSizes ?? [],
          sampleSize: s.sampleSize ?? 0,
          chartPng: attrRef.current?.png() ?? "",
        });
      } else if ("result" in s) {
        blob = await spcWorkbook(api, {
          meta,
          paramName: s.paramName,
          unit: s.unit,
          chartType: s.chartType as VariableChartType,
          values: s.values,
          subgroups: s.subgroups ?? [],
          tolerances: s.tolerances,
          chartPng: pairRef.current?.png() ?? "",
          histPng: histRef.current?.png() ?? "",
          events: (s.events ?? []).map(({ pointIndex, eventType, comment, createdBy }) => ({
            pointIndex,
            eventType,
            comment,
            createdBy,
          })),
        });
      } else {
        return;
      }
      saveBlob(blob, name);
    } catch (e) {
      window.alert(`Экспорт XLSX: ${errorMessage(e)}`);
    } finally {
      setBusy(null);
    }
  }

  const rows = rowCount(cells, cols);
  const points = variable?.result.xValues.length ?? attribute?.result.attribute.points.length ?? 0;
  const drawerStatus: DrawerStatus | null =
    variable === null
      ? null
      : {
          level: variable.result.status,
          cpk: variable.result.cpk,
          outOfLimits: variable.result.outOfLimitsX.length + variable.result.outOfLimitsR.length,
        };
  const notes = [...infoNotes, ...computed.notes];
  const canLearn = user.role !== "controller" ? onLearn : null;

  return (
    <main className="workspace">
      <section className="ws-left" aria-label="Измерения">
        <div className="ws-toolbar">
          <button type="button" className="button" onClick={addRow}>
            {T.addRow}
          </button>
          <button type="button" className="button" onClick={removeRow}>
            {T.removeRow}
          </button>
          <button type="button" className="button" onClick={clearAll}>
            {T.clear}
          </button>
          <span className="ws-hint">{T.gridHint}</span>
        </div>
        <Grid
          cells={cells}
          cols={cols}
          headers={headers}
          touched={touched}
          highlight={highlight}
          scroll={scroll}
          onEdit={edit}
          onLeave={leave}
          onPaste={paste}
        />
        <div className="ws-footer">
          <span>{T.rows(rows)}</span>
          <span>{T.withData(rowsWithData(cells, cols))}</span>
          {pasteNote !== "" && <span className="ws-footer__note">{pasteNote}</span>}
        </div>
        <p className={draft.failed ? "ws-autosave ws-autosave--failed" : "ws-autosave"} role="status">
          {draft.line}
        </p>
      </section>
      <div className="ws-right">
        <div className="ws-notes" aria-live="polite">
          {notes.map((n) =>
            n.startsWith("Ошибка") || n.startsWith("События") ? (
              <ErrorNote key={n} message={n} />
            ) : (
              <p key={n} className="ws-note">
                {n}
              </p>
            ),
          )}
        </div>
        {variable !== null && (
          <VariableView
            computed={variable}
            unit={ch.unit}
            tolerances={tolerances}
            thresholds={config?.thresholds ?? null}
            events={events}
            showTolerances={showTolerances}
            labels={labels}
            bins={bins}
            onBins={setBins}
            onShowTolerances={setShowTolerances}
            onLabels={setLabels}
            onExplain={setExplain}
            pairRef={pairRef}
            histRef={histRef}
          />
        )}
        {variable !== null && variable.result.chartType !== "MER" && (
          <DetectionBlock
            mode={detectMode}
            onMode={setDetectMode}
            nominal={ch.nominal}
            useNominal={useNominal}
            onUseNominal={setUseNominal}
            detection={detection}
            unit={ch.unit}
          />
        )}
        {attribute !== null && (
          <AttributeView
            computed={attribute}
            labels={labels}
            onLabels={setLabels}
            onExplain={setExplain}
            chartRef={attrRef}
          />
        )}
        <EventsPanel
          events={events}
          types={(config?.eventTypes ?? []).length > 0 ? (config?.eventTypes ?? []) : DEFAULT_EVENT_TYPES}
          points={points}
          error={eventError}
          onAdd={addProcessEvent}
          onDelete={removeEvent}
        />
        <ProtocolPanel
          form={form}
          batchNo={batchNo}
          workshops={config?.workshops ?? []}
          operator={user.name}
          product={product.name}
          drawingNo={product.drawingNo}
          canExport={hasResult && computed.basis?.cells === cells && computed.basis.bins === bins}
          busy={busy}
          onForm={setForm}
          onBatch={changeBatch}
          onNumber={drawNumber}
          onPdf={() => void exportPdf()}
          onXlsx={() => void exportXlsx()}
        />
      </div>
      {shownExplain !== null && (
        <Drawer
          explain={shownExplain}
          status={drawerStatus}
          unit={ch.unit}
          onLearn={canLearn}
          onClose={() => setExplain(null)}
        />
      )}
    </main>
  );
}
