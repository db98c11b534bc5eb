// The state of loading a table file: reading it, the preview with the
// layout and columns the user may change, and the rows that confirming
// would put into the grid. Nothing reaches the grid before `confirm`.
import { useMemo, useRef, useState } from "react";
import { MAX_CELLS } from "../cells";
import type { ChartKind } from "../model";
import { extractValues, type ColumnChoice, type Extracted, type TableBody } from "../../../lib/table-import/extract";
import { openTableFile, splitText, type OpenedTable, type TableSettings } from "../../../lib/table-import/file";
import { placeRows, suggestChoice, type Placement } from "./plan";
import { FT } from "./texts";

/** Unreadable cells named one by one; the rest counted. */
const UNREADABLE_SHOWN = 20;

export interface Preview {
  table: OpenedTable;
  settings: TableSettings;
  /** The records under the current separator; null when they cannot be split (the message says why). */
  body: TableBody | null;
  splitError: string | null;
  choice: ColumnChoice;
  placement: Placement;
}

export type ImportState =
  | { phase: "closed" }
  | { phase: "reading"; name: string }
  | { phase: "failed"; message: string }
  | ({ phase: "preview" } & Preview);

export interface ImportTarget {
  cols: number;
  kind: ChartKind;
  /** The grid's cells now. */
  cells: () => string[];
  /** Puts the new cells into the grid as one change (saved as a paste is). */
  put: (cells: string[]) => void;
  /** Tells what was loaded. */
  onLoaded: (text: string) => void;
}

export interface FileImport {
  state: ImportState;
  /** The rows confirming would add, with what was left out; null when there is no preview. */
  extracted: Extracted | null;
  /** Why confirming is refused; null when it is not. */
  refusal: string | null;
  open: (file: File) => Promise<void>;
  setSettings: (s: TableSettings) => void;
  setChoice: (c: ColumnChoice) => void;
  setPlacement: (p: Placement) => void;
  confirm: () => void;
  close: () => void;
}

export function useFileImport(target: ImportTarget): FileImport {
  const [state, setState] = useState<ImportState>({ phase: "closed" });
  const { cols, kind } = target;
  // Which opening is current: a file still being read when the dialog is closed is dropped.
  const opening = useRef(0);

  async function open(file: File) {
    const mine = ++opening.current;
    setState({ phase: "reading", name: file.name });
    const r = await openTableFile(file);
    if (mine !== opening.current) return;
    if (!r.ok) {
      setState({ phase: "failed", message: r.message });
      return;
    }
    const { table } = r;
    const { header, format } = table.settings;
    setState({
      phase: "preview",
      table,
      settings: table.settings,
      body: table.body,
      splitError: null,
      choice: suggestChoice(table.body, header, format, cols, kind),
      placement: "append",
    });
  }

  function update(change: (p: Preview) => Preview) {
    setState((s) => (s.phase === "preview" ? { phase: "preview", ...change(s) } : s));
  }

  function setSettings(settings: TableSettings) {
    update((p) => {
      if (p.table.source.kind !== "text" || settings.separator === p.settings.separator) {
        return { ...p, settings };
      }
      const split = splitText(p.table.name, p.table.source.text, settings.separator);
      if (!split.ok) {
        return { ...p, settings, body: null, splitError: split.message };
      }
      const choice = suggestChoice(split.body, settings.header, settings.format, cols, kind);
      return { ...p, settings, body: split.body, splitError: null, choice };
    });
  }

  const preview = state.phase === "preview" ? state : null;
  const extracted = useMemo(
    () =>
      preview === null || preview.body === null
        ? null
        : extractValues(
            preview.body,
            preview.settings.header,
            preview.settings.format,
            preview.choice,
            UNREADABLE_SHOWN,
          ),
    // Only what the extraction reads: the placement does not change it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [preview?.body, preview?.settings, preview?.choice],
  );

  const placed = useMemo(
    () =>
      preview === null || extracted === null
        ? null
        : placeRows(target.cells(), cols, extracted.rows, preview.placement),
    // The grid cannot change while the dialog is open.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [extracted, preview?.placement, cols],
  );
  const refusal =
    preview?.splitError ??
    (extracted !== null && extracted.values === 0
      ? FT.nothing
      : placed !== null && placed.length > MAX_CELLS
        ? FT.gridFull(placed.length)
        : null);

  function confirm() {
    if (preview === null || extracted === null || placed === null || refusal !== null) return;
    target.put(placed);
    target.onLoaded(FT.loaded(preview.table.name, extracted.rows.length));
    setState({ phase: "closed" });
  }

  return {
    state,
    extracted,
    refusal,
    open,
    setSettings,
    setChoice: (choice) => update((p) => ({ ...p, choice })),
    setPlacement: (placement) => update((p) => ({ ...p, placement })),
    confirm,
    close: () => {
      opening.current++;
      setState({ phase: "closed" });
    },
  };
}
