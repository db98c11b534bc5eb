// The measurement grid's state: the cells, which of them were left or
// pasted, the row just added and the scroll it asks for, the paste note.
// Every change of the content is reported through onChange (the draft
// saver's cue).
import { useCallback, useLayoutEffect, useRef, useState } from "react";
import type { ScrollRequest } from "./Grid";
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
import { T } from "./texts";

export const INITIAL_ROWS = 10;
const PASTE_NOTE_MS = 4000;
const HIGHLIGHT_MS = 1000;

export interface GridState {
  cells: string[];
  cols: number;
  touched: TouchedCells;
  highlight: number | null;
  scroll: ScrollRequest | null;
  pasteNote: string;
  /** The cells as of the last render, for callbacks that outlive it. */
  latest: () => string[];
  edit: (i: number, text: string) => void;
  leave: (i: number) => void;
  paste: (row: number, col: number, text: string) => void;
  addRow: () => void;
  removeRow: () => void;
  clear: () => void;
  /** Puts back the cells of a draft (no change is reported). */
  restore: (cells: readonly string[]) => void;
}

export function useGrid(cols: number, onChange: () => void): GridState {
  const [cells, setCells] = useState<string[]>(() => emptyCells(INITIAL_ROWS, cols));
  // Cells left once or pasted: a mutable set (a paste may mark millions), redrawn by the version.
  const [touched] = useState(() => new TouchedCells(cols));
  const [, setTouchVersion] = useState(0);
  const [pasteNote, setPasteNote] = useState("");
  const [highlight, setHighlight] = useState<number | null>(null);
  const [scroll, setScroll] = useState<ScrollRequest | null>(null);
  const timers = useRef<{ paste?: ReturnType<typeof setTimeout>; highlight?: ReturnType<typeof setTimeout> }>({});

  const latest = useRef({ cells, onChange });
  useLayoutEffect(() => {
    latest.current = { cells, onChange };
  });
  const changed = useCallback(() => latest.current.onChange(), []);

  const edit = useCallback(
    (i: number, text: string) => {
      setCells((cs) => {
        const next = cs.slice();
        next[i] = text;
        return next;
      });
      changed();
    },
    [changed],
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
      changed();
      setPasteNote(block.length < room ? T.pasted(block.length) : `${T.pasted(block.length)} · ${T.gridFull}`);
      clearTimeout(timers.current.paste);
      timers.current.paste = setTimeout(() => setPasteNote(""), PASTE_NOTE_MS);
    },
    [cols, changed, touched],
  );

  function addRow() {
    const next = [...cells, ...emptyCells(1, cols)];
    setCells(next);
    changed();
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
    changed();
  }

  function clear() {
    touched.clear();
    setCells(emptyCells(INITIAL_ROWS, cols));
    changed();
  }

  const restore = useCallback((saved: readonly string[]) => setCells(padToRows(saved, cols)), [cols]);
  const current = useCallback(() => latest.current.cells, []);

  return {
    cells,
    cols,
    touched,
    highlight,
    scroll,
    pasteNote,
    latest: current,
    edit,
    leave,
    paste,
    addRow,
    removeRow,
    clear,
    restore,
  };
}
