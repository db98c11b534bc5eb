import {
  memo,
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type ClipboardEvent,
  type KeyboardEvent,
} from "react";
import { parseCell, rowCount } from "./cells";
import { T } from "./texts";

/** Height of one grid row in px (a touch target). */
export const ROW_HEIGHT = 44;
const HEAD_HEIGHT = 36;
/** Width of the row number column in px. */
const NO_WIDTH = 48;
/** Rows drawn above and below the visible ones. */
const OVERSCAN = 8;

export interface ScrollRequest {
  to: "top" | "bottom";
  /** Changes with every request. */
  seq: number;
}

/** A cell to put the cursor in (drawn first when out of view). */
export interface FocusRequest {
  cell: number;
  /** Changes with every request. */
  seq: number;
}

export interface GridProps {
  cells: readonly string[];
  cols: number;
  headers: readonly string[];
  /** Cells left once or filled by paste: an invalid text there is marked. The set may change in place. */
  touched: { has: (index: number) => boolean };
  /** A row to highlight (a newly added one), or null. */
  highlight: number | null;
  scroll: ScrollRequest | null;
  focus: FocusRequest | null;
  /** The least width of a value column in px: the longest text fits whole. */
  cellWidth: number;
  onEdit: (index: number, text: string) => void;
  onLeave: (index: number) => void;
  /** Clipboard text pasted into the cell at (row, col). */
  onPaste: (row: number, col: number, text: string) => void;
  /** A cell took the focus. */
  onEnter: (index: number) => void;
  /** Enter or Tab on the last row: a new row is wanted, its cursor in this column. */
  onAppend: (col: number) => void;
  onUndo: () => void;
}

interface RowProps {
  row: number;
  cols: number;
  cells: readonly string[];
  /** "1" for each cell of the row that is marked when invalid, else "0". */
  marks: string;
  highlighted: boolean;
  template: string;
  /** Stable for the grid's life. */
  edit: (index: number, text: string) => void;
}

function sameRow(a: RowProps, b: RowProps): boolean {
  if (
    a.row !== b.row ||
    a.cols !== b.cols ||
    a.highlighted !== b.highlighted ||
    a.marks !== b.marks ||
    a.template !== b.template
  ) {
    return false;
  }
  for (let i = a.row * a.cols; i < (a.row + 1) * a.cols; i++) {
    if (a.cells[i] !== b.cells[i]) {
      return false;
    }
  }
  return true;
}

/** One row; drawn again only when one of its own cells changed. */
const GridRow = memo(function GridRow({ row, cols, cells, marks, highlighted, template, edit }: RowProps) {
  const inputs = [];
  for (let c = 0; c < cols; c++) {
    const i = row * cols + c;
    const text = cells[i] ?? "";
    const invalid = marks[c] === "1" && parseCell(text) === "invalid";
    inputs.push(
      <input
        key={c}
        className="ws-grid__cell"
        data-cell={i}
        inputMode="decimal"
        enterKeyHint="next"
        autoComplete="off"
        spellCheck={false}
        aria-label={`${row + 1}.${c + 1}`}
        aria-invalid={invalid || undefined}
        title={invalid ? T.notNumber : undefined}
        value={text}
        onChange={(e) => edit(i, e.target.value)}
      />,
    );
  }
  return (
    <div
      className={highlighted ? "ws-grid__row ws-grid__row--new" : "ws-grid__row"}
      style={{ top: HEAD_HEIGHT + row * ROW_HEIGHT, gridTemplateColumns: template }}
      role="row"
    >
      <span className="ws-grid__no">{row + 1}</span>
      {inputs}
    </div>
  );
}, sameRow);

function cellOf(target: EventTarget | null): number | null {
  if (!(target instanceof HTMLInputElement) || target.dataset.cell === undefined) {
    return null;
  }
  return Number(target.dataset.cell);
}

/**
 * The measurement grid. Only the rows in view (and a few around them) are
 * drawn, and a row is drawn again only when its own cells change, so that a
 * keystroke costs the same in a grid of ten rows or of a million.
 */
export function Grid(props: GridProps) {
  const { cells, cols, headers, touched, highlight, scroll, focus, onEdit, onLeave, onPaste } = props;
  const frame = useRef<HTMLDivElement>(null);
  const [top, setTop] = useState(0);
  const [height, setHeight] = useState(440);
  const pendingFocus = useRef<number | null>(null);
  const rows = rowCount(cells, cols);
  const onEditRef = useRef(onEdit);
  useLayoutEffect(() => {
    onEditRef.current = onEdit;
  });
  const edit = useCallback((i: number, text: string) => onEditRef.current(i, text), []);

  useEffect(() => {
    const el = frame.current;
    if (el === null || typeof ResizeObserver === "undefined") {
      return;
    }
    const ro = new ResizeObserver(() => setHeight(el.clientHeight));
    ro.observe(el);
    return () => ro.disconnect();
  }, []);

  useEffect(() => {
    const el = frame.current;
    if (scroll === null || el === null) {
      return;
    }
    el.scrollTop = scroll.to === "top" ? 0 : el.scrollHeight;
    setTop(el.scrollTop);
  }, [scroll]);

  // Focus moved to a row that had to be drawn first.
  useLayoutEffect(() => {
    if (pendingFocus.current === null) {
      return;
    }
    const input = frame.current?.querySelector<HTMLInputElement>(`input[data-cell="${pendingFocus.current}"]`);
    if (input) {
      pendingFocus.current = null;
      input.focus();
      input.select();
    }
  });

  const moveTo = useCallback(
    (row: number, col: number) => {
      const el = frame.current;
      if (el === null || row < 0 || row >= rows || col < 0 || col >= cols) {
        return false;
      }
      const rowTop = HEAD_HEIGHT + row * ROW_HEIGHT;
      if (rowTop - HEAD_HEIGHT < el.scrollTop) {
        el.scrollTop = rowTop - HEAD_HEIGHT;
      } else if (rowTop + ROW_HEIGHT > el.scrollTop + el.clientHeight) {
        el.scrollTop = rowTop + ROW_HEIGHT - el.clientHeight;
      }
      pendingFocus.current = row * cols + col;
      const input = el.querySelector<HTMLInputElement>(`input[data-cell="${row * cols + col}"]`);
      if (input) {
        pendingFocus.current = null;
        input.focus();
        input.select();
      } else {
        setTop(el.scrollTop);
      }
      return true;
    },
    [rows, cols],
  );

  useEffect(() => {
    if (focus !== null) {
      moveTo(Math.floor(focus.cell / cols), focus.cell % cols);
    }
    // Only a new request moves the cursor, not a redraw.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [focus]);

  function keyDown(e: KeyboardEvent<HTMLDivElement>) {
    const i = cellOf(e.target);
    if (i === null) {
      return;
    }
    if ((e.ctrlKey || e.metaKey) && !e.shiftKey && e.key.toLowerCase() === "z") {
      e.preventDefault();
      props.onUndo();
      return;
    }
    const input = e.target as HTMLInputElement;
    const row = Math.floor(i / cols);
    const col = i % cols;
    const atStart = input.selectionStart === 0 && input.selectionEnd === 0;
    const atEnd = input.selectionStart === input.value.length && input.selectionEnd === input.value.length;
    let moved = false;
    switch (e.key) {
      case "Enter":
        if (!moveTo(row + 1, col)) {
          props.onAppend(col);
        }
        moved = true;
        break;
      case "ArrowDown":
        moved = moveTo(row + 1, col);
        break;
      case "ArrowUp":
        moved = moveTo(row - 1, col);
        break;
      case "Tab":
        if (e.shiftKey) {
          moved = col > 0 ? moveTo(row, col - 1) : moveTo(row - 1, cols - 1);
        } else {
          moved = col < cols - 1 ? moveTo(row, col + 1) : moveTo(row + 1, 0);
          if (!moved && row === rows - 1) {
            props.onAppend(0);
            moved = true;
          }
        }
        break;
      case "ArrowLeft":
        moved = atStart && moveTo(row, col - 1);
        break;
      case "ArrowRight":
        moved = atEnd && moveTo(row, col + 1);
        break;
    }
    if (moved) {
      e.preventDefault();
    }
  }

  function paste(e: ClipboardEvent<HTMLDivElement>) {
    const i = cellOf(e.target);
    if (i === null) {
      return;
    }
    e.preventDefault();
    onPaste(Math.floor(i / cols), i % cols, e.clipboardData.getData("text/plain"));
  }

  const template = `${NO_WIDTH}px repeat(${cols}, minmax(${props.cellWidth}px, 1fr))`;
  const first = Math.max(0, Math.floor(top / ROW_HEIGHT) - OVERSCAN);
  const last = Math.min(rows, Math.ceil((top + height) / ROW_HEIGHT) + OVERSCAN);
  const drawn = [];
  for (let r = first; r < last; r++) {
    let marks = "";
    for (let c = 0; c < cols; c++) {
      marks += touched.has(r * cols + c) ? "1" : "0";
    }
    drawn.push(
      <GridRow
        key={r}
        row={r}
        cols={cols}
        cells={cells}
        marks={marks}
        highlighted={r === highlight}
        template={template}
        edit={edit}
      />,
    );
  }
  return (
    <div
      ref={frame}
      className="ws-grid"
      role="grid"
      onScroll={(e) => setTop(e.currentTarget.scrollTop)}
      onBlur={(e) => {
        const i = cellOf(e.target);
        if (i !== null) {
          onLeave(i);
        }
      }}
      onFocus={(e) => {
        const i = cellOf(e.target);
        if (i !== null) {
          props.onEnter(i);
        }
      }}
      onKeyDown={keyDown}
      onPaste={paste}
    >
      <div
        className="ws-grid__body"
        style={{ height: HEAD_HEIGHT + rows * ROW_HEIGHT, minWidth: NO_WIDTH + cols * (props.cellWidth + 4) }}
      >
        <div className="ws-grid__head" role="row" style={{ gridTemplateColumns: template, height: HEAD_HEIGHT }}>
          <span className="ws-grid__no">{T.rowNo}</span>
          {headers.map((h, c) => (
            <span key={c}>{h}</span>
          ))}
        </div>
        {drawn}
      </div>
    </div>
  );
}
