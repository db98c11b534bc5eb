import { useRef, type ClipboardEvent, type KeyboardEvent } from "react";
import { isInvalidText } from "./study";
import { T } from "./texts";

/** Lines of a pasted block split at tabs, values trimmed, lines without a value dropped. */
export function pastedBlock(text: string): string[][] {
  return text
    .split(/\r?\n/)
    .map((line) => line.split("\t").map((v) => v.trim()))
    .filter((line) => line.some((v) => v !== ""));
}

export interface PasteResult {
  cells: string[];
  /** Indices written by the paste. */
  written: number[];
  lines: number;
}

/**
 * Writes a block into the cells from the given row and column: values beyond
 * the last column are ignored; rows beyond the last are added when growing is
 * allowed, else ignored.
 */
export function pasteInto(
  cells: readonly string[],
  cols: number,
  row: number,
  col: number,
  block: string[][],
  grow: boolean,
): PasteResult {
  const out = [...cells];
  const written: number[] = [];
  let lines = 0;
  block.forEach((line, i) => {
    const r = row + i;
    if (!grow && (r + 1) * cols > out.length) {
      return;
    }
    while ((r + 1) * cols > out.length) {
      out.push(...new Array<string>(cols).fill(""));
    }
    lines++;
    line.forEach((v, j) => {
      if (col + j < cols) {
        out[r * cols + col + j] = v;
        written.push(r * cols + col + j);
      }
    });
  });
  return { cells: out, written, lines };
}

interface GridProps {
  label: string;
  /** The header of the row-number column. */
  rowHead: string;
  headers: readonly string[];
  cells: readonly string[];
  /** Cells that were left once or pasted into: their unreadable texts are marked. */
  touched: ReadonlySet<number>;
  grow: boolean;
  /** New cells; `written` lists the cells a paste filled. */
  onChange: (cells: string[], written: number[]) => void;
  /** A cell was left. */
  onTouch: (i: number) => void;
  onPasted?: (lines: number) => void;
}

/** Narrowest a cell gets, in digits: "10,032" fits without scrolling. */
const MIN_CELL_CHARS = 7;

/**
 * The width of a cell that shows its whole text: the column grows with its
 * longest value instead of clipping it.
 */
export function cellWidth(text: string): string {
  return `calc(${Math.max(MIN_CELL_CHARS, [...text].length + 1)}ch + 14px)`;
}

/** A table of text cells with a decimal keyboard; Enter moves down, Ctrl+V pastes a block. */
export function CellGrid({ label, rowHead, headers, cells, touched, grow, onChange, onTouch, onPasted }: GridProps) {
  const cols = headers.length;
  const rows = Math.ceil(cells.length / cols);
  const table = useRef<HTMLTableElement>(null);

  function focusCell(i: number) {
    table.current?.querySelector<HTMLInputElement>(`input[data-cell="${i}"]`)?.focus();
  }

  function paste(e: ClipboardEvent<HTMLInputElement>, i: number) {
    const block = pastedBlock(e.clipboardData.getData("text/plain"));
    // A single value is typed as usual.
    if (block.length === 0 || (block.length === 1 && block[0]?.length === 1)) {
      return;
    }
    e.preventDefault();
    const res = pasteInto(cells, cols, Math.floor(i / cols), i % cols, block, grow);
    onChange(res.cells, res.written);
    onPasted?.(res.lines);
  }

  function key(e: KeyboardEvent<HTMLInputElement>, i: number) {
    const moves: Record<string, number> = { Enter: cols, ArrowDown: cols, ArrowUp: -cols };
    const step = moves[e.key];
    if (step !== undefined && i + step >= 0 && i + step < cells.length) {
      e.preventDefault();
      focusCell(i + step);
    }
  }

  return (
    <div className="msa-grid__scroll">
      <table className="msa-grid" aria-label={label} ref={table}>
        <thead>
          <tr>
            <th scope="col">{rowHead}</th>
            {headers.map((h, j) => (
              <th key={j} scope="col">
                {h}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {Array.from({ length: rows }, (_, r) => (
            <tr key={r}>
              <th scope="row">{r + 1}</th>
              {headers.map((h, j) => {
                const i = r * cols + j;
                const text = cells[i] ?? "";
                const invalid = touched.has(i) && isInvalidText(text);
                return (
                  <td key={j}>
                    <input
                      data-cell={i}
                      className="msa-grid__cell"
                      aria-label={`${rowHead} ${r + 1}, ${h}`}
                      aria-invalid={invalid || undefined}
                      title={invalid ? T.notNumber : undefined}
                      inputMode="decimal"
                      autoComplete="off"
                      value={text}
                      style={{ width: cellWidth(text) }}
                      onChange={(e) => {
                        const next = [...cells];
                        next[i] = e.target.value;
                        onChange(next, []);
                      }}
                      onBlur={() => !touched.has(i) && onTouch(i)}
                      onPaste={(e) => paste(e, i)}
                      onKeyDown={(e) => key(e, i)}
                    />
                  </td>
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
