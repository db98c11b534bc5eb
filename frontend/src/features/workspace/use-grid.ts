// The measurement grid's state: the cells, which of them were left or
// pasted, the row just added and the scroll or focus it asks for, the paste
// note, and the undo history. Every change of the content is reported
// through onChange (the draft saver's cue).
import { useCallback, useLayoutEffect, useRef, useState } from "react";
import type { FocusRequest, ScrollRequest } from "./Grid";
import {
  applyPaste,
  deleteRow,
  emptyCells,
  insertRow,
  MAX_CELLS,
  padToRows,
  rowCount,
  rowsWithData,
  splitPaste,
  TouchedCells,
} from "./cells";
import { readLog, taking, type LogColumn, type LogReading } from "./paste-log";
import { T } from "./texts";

export const INITIAL_ROWS = 10;
const PASTE_NOTE_MS = 4000;
/** A note that names taken and skipped columns stays longer. */
const LOG_NOTE_MS = 10_000;
/** Columns of a pasted line read to find the values (a log's line is short). */
const LOG_MAX_COLS = 64;

/** A pasted log with more value columns than the grid: waits for the user's choice. */
export interface PasteChoice {
  /** Each option: the columns it takes, by their names. */
  options: LogColumn[][];
  pick: (option: number | null) => void;
}
const HIGHLIGHT_MS = 1000;
/** Changes that Ctrl+Z can take back. */
const UNDO_DEPTH = 100;

/** One change to take back: a typed cell (its text before), or the whole grid before a bigger change. */
type Undo = { kind: "edit"; i: number; before: string } | { kind: "cells"; before: string[] };

export interface GridState {
  cells: string[];
  cols: number;
  touched: TouchedCells;
  /** Changes whenever `touched` changes in place. */
  touchVersion: number;
  highlight: number | null;
  scroll: ScrollRequest | null;
  focus: FocusRequest | null;
  pasteNote: string;
  pasteChoice: PasteChoice | null;
  /** The row (from 0) of the cell that had the focus last; null before any. */
  activeRow: number | null;
  canUndo: boolean;
  /** The cells as of the last render, for callbacks that outlive it. */
  latest: () => string[];
  edit: (i: number, text: string) => void;
  leave: (i: number) => void;
  paste: (row: number, col: number, text: string) => void;
  /** Notes the cell that took the focus. */
  enter: (i: number) => void;
  /** Adds a row at the end and puts the cursor in it (in the given column). */
  addRow: (col?: number) => void;
  removeRow: () => void;
  /** Inserts an empty row before the active row, or deletes the active row. */
  insertHere: () => void;
  deleteHere: () => void;
  /** Empties the grid; returns what it held. */
  clear: () => string[];
  /** Puts cells back as a change of their own (the undo of "Очистить"). */
  putBack: (cells: string[]) => void;
  /** Takes back the last change. */
  undo: () => void;
  /** Empties the grid for the next batch, its history too (no change is reported). */
  reset: () => void;
  /** Puts back the cells of a draft (no change is reported). */
  restore: (cells: readonly string[]) => void;
}

export function useGrid(cols: number, onChange: () => void): GridState {
  const [cells, setCells] = useState<string[]>(() => emptyCells(INITIAL_ROWS, cols));
  // Cells left once or pasted: a mutable set (a paste may mark millions), redrawn by the version.
  const [touched] = useState(() => new TouchedCells(cols));
  const [touchVersion, setTouchVersion] = useState(0);
  const [pasteNote, setPasteNote] = useState("");
  const [pasteChoice, setPasteChoice] = useState<PasteChoice | null>(null);
  const [highlight, setHighlight] = useState<number | null>(null);
  const [scroll, setScroll] = useState<ScrollRequest | null>(null);
  const [focus, setFocus] = useState<FocusRequest | null>(null);
  const [activeRow, setActiveRow] = useState<number | null>(null);
  const [history, setHistory] = useState<Undo[]>([]);
  // The cell being typed into: its keystrokes are one change to undo.
  const typing = useRef<number | null>(null);
  const timers = useRef<{ paste?: ReturnType<typeof setTimeout>; highlight?: ReturnType<typeof setTimeout> }>({});

  const latest = useRef({ cells, onChange });
  useLayoutEffect(() => {
    latest.current = { cells, onChange };
  });
  const changed = useCallback(() => latest.current.onChange(), []);
  const remember = useCallback((u: Undo) => setHistory((h) => [...h.slice(-(UNDO_DEPTH - 1)), u]), []);

  const edit = useCallback(
    (i: number, text: string) => {
      if (typing.current !== i) {
        typing.current = i;
        remember({ kind: "edit", i, before: latest.current.cells[i] ?? "" });
      }
      setCells((cs) => {
        const next = cs.slice();
        next[i] = text;
        return next;
      });
      changed();
    },
    [changed, remember],
  );

  const leave = useCallback(
    (i: number) => {
      typing.current = null;
      if (touched.add(i)) {
        setTouchVersion((v) => v + 1);
      }
    },
    [touched],
  );

  const enter = useCallback((i: number) => setActiveRow(Math.floor(i / cols)), [cols]);

  /** Replaces the whole grid as one change to undo. */
  function replace(next: string[]) {
    typing.current = null;
    remember({ kind: "cells", before: latest.current.cells });
    setCells(next);
    changed();
  }

  const write = useCallback(
    (row: number, col: number, reading: LogReading, room: number) => {
      const block = reading.block.slice(0, room).map((l) => l.slice(0, cols - col));
      if (block.length === 0) {
        return;
      }
      const result = applyPaste(latest.current.cells, cols, row, col, block);
      touched.addBlock(result.block);
      setTouchVersion((v) => v + 1);
      typing.current = null;
      remember({ kind: "cells", before: latest.current.cells });
      setCells(result.cells);
      changed();
      const parts = [T.pasted(block.length)];
      if (reading.header || reading.skipped.length > 0) {
        parts.push(T.pasteTaken(reading.taken.map((c) => c.name)));
        parts.push(
          T.pasteSkipped(
            reading.header,
            reading.skipped.map((c) => c.name),
          ),
        );
      }
      if (reading.block.length > room) {
        parts.push(T.gridFull);
      }
      setPasteNote(parts.join(" · "));
      clearTimeout(timers.current.paste);
      timers.current.paste = setTimeout(() => setPasteNote(""), parts.length > 1 ? LOG_NOTE_MS : PASTE_NOTE_MS);
    },
    [cols, changed, touched, remember],
  );

  const paste = useCallback(
    (row: number, col: number, text: string) => {
      const room = Math.max(0, Math.floor(MAX_CELLS / cols) - row);
      // One line more: a header may come first.
      const lines = splitPaste(text, LOG_MAX_COLS, room + 1);
      const width = cols - col;
      const reading = readLog(lines, width);
      if (reading.choose === null) {
        write(row, col, reading, room);
        return;
      }
      const values = reading.choose;
      const body = reading.header ? lines.slice(1) : lines;
      const options = values.slice(0, values.length - width + 1).map((_, k) => values.slice(k, k + width));
      setPasteChoice({
        options,
        pick: (k) => {
          setPasteChoice(null);
          const option = k === null ? undefined : options[k];
          if (option !== undefined) {
            const rest = values.filter((v) => !option.includes(v));
            write(row, col, taking(body, option, reading.header, [...reading.skipped, ...rest]), room);
          }
        },
      });
    },
    [cols, write],
  );

  function flash(row: number) {
    setHighlight(row);
    clearTimeout(timers.current.highlight);
    timers.current.highlight = setTimeout(() => setHighlight(null), HIGHLIGHT_MS);
  }

  function focusCell(row: number, col: number) {
    setFocus((f) => ({ cell: row * cols + col, seq: (f?.seq ?? 0) + 1 }));
  }

  function addRow(col = 0) {
    const next = [...cells, ...emptyCells(1, cols)];
    replace(next);
    const row = rowCount(next, cols) - 1;
    flash(row);
    setScroll((s) => ({ to: rowsWithData(next, cols) === 0 ? "top" : "bottom", seq: (s?.seq ?? 0) + 1 }));
    focusCell(row, col);
  }

  function removeRow() {
    if (rowCount(cells, cols) <= 1) {
      return;
    }
    replace(cells.slice(0, (rowCount(cells, cols) - 1) * cols));
  }

  /** The row the row buttons act on: the active one, else the last. */
  function target(): number {
    const rows = rowCount(cells, cols);
    return activeRow !== null && activeRow < rows ? activeRow : rows - 1;
  }

  function insertHere() {
    const row = target();
    touched.shiftRows(row, 1);
    setTouchVersion((v) => v + 1);
    replace(insertRow(cells, cols, row));
    flash(row);
    focusCell(row, 0);
  }

  function deleteHere() {
    const row = target();
    touched.shiftRows(row, -1);
    setTouchVersion((v) => v + 1);
    replace(deleteRow(cells, cols, row));
    focusCell(Math.max(0, Math.min(row, rowCount(cells, cols) - 2)), 0);
  }

  function clear(): string[] {
    const before = latest.current.cells;
    touched.clear();
    setTouchVersion((v) => v + 1);
    replace(emptyCells(INITIAL_ROWS, cols));
    return before;
  }

  function undo() {
    const last = history[history.length - 1];
    if (last === undefined) {
      return;
    }
    typing.current = null;
    setHistory(history.slice(0, -1));
    if (last.kind === "cells") {
      setCells(last.before);
    } else {
      setCells((cs) => {
        const next = cs.slice();
        if (last.i < next.length) {
          next[last.i] = last.before;
        }
        return next;
      });
      focusCell(Math.floor(last.i / cols), last.i % cols);
    }
    changed();
  }

  const restore = useCallback(
    (saved: readonly string[]) => {
      setHistory([]);
      setCells(padToRows(saved, cols));
    },
    [cols],
  );
  function reset() {
    touched.clear();
    setTouchVersion((v) => v + 1);
    typing.current = null;
    setHistory([]);
    setCells(emptyCells(INITIAL_ROWS, cols));
  }

  const current = useCallback(() => latest.current.cells, []);

  return {
    cells,
    cols,
    touched,
    touchVersion,
    highlight,
    scroll,
    focus,
    pasteNote,
    pasteChoice,
    activeRow,
    canUndo: history.length > 0,
    latest: current,
    edit,
    leave,
    enter,
    paste,
    addRow,
    removeRow,
    insertHere,
    deleteHere,
    clear,
    putBack: replace,
    undo,
    reset,
    restore,
  };
}
