import { useCallback, useMemo, useRef, useState } from "react";
import { useConfig } from "../../api/config-context";
import { useApi } from "../../api/context";
import type { Session } from "../../api/drafts";
import type { ChartHandle } from "../../components/charts/EChart";
import type { CurrentUser } from "../../lib/current-user";
import { gradedIndex } from "../../lib/models";
import type { PrintImages } from "../../lib/print/types";
import type { Selection } from "../../lib/selection";
import { readDetectorParams } from "./detector-params";
import { Drawer, type DrawerStatus } from "./Drawer";
import { DEFAULT_EVENT_TYPES, EventsPanel } from "./EventsPanel";
import { FileImport } from "./file-import/FileImport";
import { GridPane } from "./GridPane";
import { chartKind, columnHeaders, gridColumns, tolerancesOf } from "./model";
import { Notes } from "./Notes";
import { errorNote, infoNote, withNote, type Note } from "./notes";
import { ProtocolPanel } from "./ProtocolPanel";
import { AttributeView, DetectionBlock, VariableView } from "./ResultViews";
import { BaselineBar } from "./baseline/BaselineBar";
import { FixDialog } from "./baseline/FixDialog";
import { chartData } from "./baseline/model";
import { RetireDialog } from "./baseline/RetireDialog";
import { T as BT } from "./baseline/texts";
import { useBaselines } from "./baseline/use-baselines";
import { attributeLine, variableLine } from "./status-line";
import { StatusStrip } from "./StatusStrip";
import { T } from "./texts";
import { UndoBar } from "./UndoBar";
import { useUndoOffer } from "./use-undo-offer";
import { useComputation, useDetection } from "./use-computation";
import { useFigureDecimals } from "./use-decimals";
import { useDraft } from "./use-draft";
import { useProcessEvents } from "./use-events";
import { useGrid } from "./use-grid";
import { useProtocolOutput } from "./use-protocol";
import { useResultView } from "./use-result-view";
import "./workspace.css";

interface WorkspaceProps {
  selection: Selection;
  user: CurrentUser;
  /** Opens a learning topic; null for users who may not open the section. */
  onLearn: ((topic: string) => void) | null;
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

  const [batchNo, setBatchNo] = useState("");
  const [notes, setNotes] = useState<Note[]>([]);
  const view = useResultView();
  const undoOffer = useUndoOffer();
  const pairRef = useRef<ChartHandle>(null);
  const histRef = useRef<ChartHandle>(null);
  const attrRef = useRef<ChartHandle>(null);

  const baselines = useBaselines(api, ch.id);
  const [baselineDialog, setBaselineDialog] = useState<"fix" | "retire" | null>(null);

  const addNote = useCallback((note: Note) => setNotes((ns) => withNote(ns, note)), []);

  const draft = useDraft({
    api,
    characteristicId: ch.id,
    userId: user.id,
    userName: user.name,
    content: () => ({ cells: grid.latest(), batchNo }),
    onFound: (d: Session) => {
      void events.load(d.id).then((ok) => ok || addNote(errorNote(T.eventsNotLoaded)));
    },
    onRestore: (d: Session) => {
      grid.restore(d.cells);
      setBatchNo(d.batchNo);
      addNote(infoNote(T.restored(localDateTime(d.updatedAt))));
    },
  });
  const grid = useGrid(cols, () => draft.saver.changed());
  const events = useProcessEvents(api, draft.saver, user.name);

  const decimals = useFigureDecimals(api, ch, grid.cells);
  const computed = useComputation(api, {
    code,
    cells: grid.cells,
    cols,
    tolerances,
    distribution: ch.distribution,
    bins: view.bins,
    subgroupSize: ch.subgroupSize,
    baselineId: baselines.used?.id ?? null,
  });
  const { variable, attribute } = computed;
  const { detectMode, detectorTexts } = view;
  const detectorRead = useMemo(
    () => (detectMode === "off" ? null : readDetectorParams(detectMode, detectorTexts)),
    [detectMode, detectorTexts],
  );
  const detection = useDetection(
    api,
    variable,
    view.detectMode,
    view.useNominal && ch.nominal !== null ? ch.nominal : null,
    detectorRead !== null && "params" in detectorRead ? detectorRead.params : null,
  );

  const protocol = useProtocolOutput(api, operation.workshop, {
    study: { selection, user, config, batchNo, variable, attribute, tolerances, decimals, events: events.events },
    content: { cells: grid.cells, bins: view.bins },
    draftId: () => draft.saver.draftId(),
    images: (): PrintImages =>
      attribute !== null
        ? { chart: attrRef.current?.png() ?? "" }
        : { chart: pairRef.current?.png() ?? "", histogram: histRef.current?.png() ?? "" },
    // The saved draft is closed: the next change starts a new one. The grid and the
    // events stay in sight until the inspector starts the next batch.
    onSaved: () => draft.saver.closed(),
  });

  function cleared(before: string[]) {
    const k = before.filter((t) => t.trim() !== "").length;
    undoOffer.show({ place: "grid", text: T.cleared(k), undo: () => grid.putBack(before) });
  }

  function deleteEvent(id: number) {
    const ev = events.events.find((e) => e.id === id);
    undoOffer.show({ place: "events", text: T.eventDeleted(ev?.eventType ?? ""), ...events.remove(id) });
  }

  function newBatch() {
    setNotes([]);
    grid.reset();
    events.reset();
    setBatchNo("");
    protocol.reset();
  }

  function changeBatch(b: string) {
    setBatchNo(b);
    draft.saver.changed();
  }

  // The drawer closes when the result it explains disappears (terms stay).
  const hasResult = variable !== null || attribute !== null;
  const explain = view.explain;
  const shownExplain = explain !== null && explain.kind !== "term" && !hasResult ? null : explain;
  const points = variable?.result.xValues.length ?? attribute?.result.attribute.points.length ?? 0;
  const graded = variable !== null ? gradedIndex(variable.result) : null;
  const drawerStatus: DrawerStatus | null =
    variable === null || graded === null
      ? null
      : {
          level: variable.result.status,
          cpk: graded.value,
          index: graded.index,
          outOfLimits: variable.result.outOfLimitsX.length + variable.result.outOfLimitsR.length,
        };
  const line =
    variable !== null
      ? variableLine(variable.result, tolerances, variable.values[variable.values.length - 1] ?? null)
      : attribute !== null
        ? attributeLine(attribute.result)
        : null;
  const canLearn = user.role !== "controller" ? onLearn : null;
  const baselineData = chartData(variable, attribute);

  return (
    <main className="workspace">
      {line !== null && (
        <StatusStrip
          line={line}
          level={variable?.result.status ?? null}
          cpk={graded?.value ?? null}
          index={graded?.index}
          stale={computed.stale}
        />
      )}
      <GridPane
        grid={grid}
        headers={headers}
        draftLine={draft.line}
        draftFailed={draft.failed}
        onCleared={cleared}
        undoOffer={undoOffer}
        fileImport={
          <FileImport
            headers={headers}
            cols={cols}
            kind={chartKind(code)}
            cells={grid.latest}
            put={grid.putBack}
            onLoaded={(text) => addNote(infoNote(text))}
          />
        }
      />
      <div className="ws-right">
        <Notes
          notes={[
            ...notes,
            ...(baselines.error !== null ? [errorNote(BT.notLoaded(baselines.error))] : []),
            ...computed.notes,
          ]}
        />
        <BaselineBar
          active={baselines.active}
          phaseI={baselines.phaseI}
          onPhaseI={baselines.setPhaseI}
          canChange={user.role !== "controller"}
          canFix={baselineData !== null}
          onFix={() => setBaselineDialog("fix")}
          onRetire={() => setBaselineDialog("retire")}
        />
        {variable !== null && (
          <VariableView
            computed={variable}
            unit={ch.unit}
            tolerances={tolerances}
            decimals={decimals}
            thresholds={config?.thresholds ?? null}
            events={events.events}
            showTolerances={view.showTolerances}
            labels={view.labels}
            bins={view.bins}
            onBins={view.setBins}
            onShowTolerances={view.setShowTolerances}
            onLabels={view.setLabels}
            onExplain={view.setExplain}
            pairRef={pairRef}
            histRef={histRef}
          />
        )}
        {variable !== null && variable.result.chartType !== "MER" && (
          <DetectionBlock
            mode={view.detectMode}
            onMode={view.setDetectMode}
            nominal={ch.nominal}
            useNominal={view.useNominal}
            onUseNominal={view.setUseNominal}
            detection={detection}
            unit={ch.unit}
            decimals={decimals}
            detectorTexts={view.detectorTexts}
            onDetectorTexts={view.setDetectorTexts}
            detectorRead={detectorRead}
          />
        )}
        {attribute !== null && (
          <AttributeView
            computed={attribute}
            labels={view.labels}
            onLabels={view.setLabels}
            onExplain={view.setExplain}
            chartRef={attrRef}
          />
        )}
        <UndoBar offers={undoOffer} place="events" />
        <EventsPanel
          events={events.events}
          types={(config?.eventTypes ?? []).length > 0 ? (config?.eventTypes ?? []) : DEFAULT_EVENT_TYPES}
          points={points}
          error={events.error}
          onAdd={events.add}
          onDelete={deleteEvent}
        />
        <ProtocolPanel
          form={protocol.form}
          batchNo={batchNo}
          workshops={config?.workshops ?? []}
          operator={user.name}
          product={product.name}
          drawingNo={product.drawingNo}
          canExport={hasResult && computed.basis?.cells === grid.cells && computed.basis.bins === view.bins}
          busy={protocol.busy}
          onForm={protocol.setForm}
          onBatch={changeBatch}
          onNumber={protocol.drawNumber}
          savedNo={protocol.savedNo}
          error={protocol.error}
          onSave={() => void protocol.saveNow()}
          onNewBatch={newBatch}
          onPdf={() => void protocol.print()}
          onXlsx={() => void protocol.exportXlsx()}
        />
      </div>
      {baselineDialog === "fix" && baselineData !== null && (
        <FixDialog
          characteristicId={ch.id}
          data={baselineData}
          onClose={() => setBaselineDialog(null)}
          onFixed={() => {
            setBaselineDialog(null);
            baselines.reload();
          }}
        />
      )}
      {baselineDialog === "retire" && baselines.active !== null && (
        <RetireDialog
          baseline={baselines.active}
          onClose={() => setBaselineDialog(null)}
          onRetired={() => {
            setBaselineDialog(null);
            baselines.reload();
          }}
        />
      )}
      {shownExplain !== null && (
        <Drawer
          explain={shownExplain}
          status={drawerStatus}
          unit={ch.unit}
          onLearn={canLearn}
          onClose={() => view.setExplain(null)}
        />
      )}
    </main>
  );
}
