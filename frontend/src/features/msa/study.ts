// From the typed gauge R&R input to the request of the study: which parts
// are complete, which are excluded, the notes, and the request itself.
import type { GrrRequest } from "../../api/msa";
import { operatorLetter } from "../../lib/operators";
import { cellIndex, operatorsOf, trialsOf, type Scheme } from "./scheme";
import { T } from "./texts";

/** A typed cell: absent when empty, invalid when not a finite number. */
export type Cell = { kind: "empty" } | { kind: "number"; value: number } | { kind: "invalid" };

/** Trimmed; the first "," read as a decimal point. */
export function parseCell(text: string): Cell {
  const t = text.trim();
  if (t === "") {
    return { kind: "empty" };
  }
  // Number() would read "0x10", "1e3" and " " leniently; keep to decimal notation.
  if (!/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(t.replace(",", "."))) {
    return { kind: "invalid" };
  }
  const v = Number(t.replace(",", "."));
  return Number.isFinite(v) ? { kind: "number", value: v } : { kind: "invalid" };
}

export function isInvalidText(text: string): boolean {
  return parseCell(text).kind === "invalid";
}

export interface GrrInput {
  scheme: Scheme;
  cells: readonly string[];
  lsl: string;
  usl: string;
  operatorNames: readonly string[];
}

export interface Study {
  request: GrrRequest | null;
  /** Warnings: values left out or limits that do not pair. */
  notes: string[];
  /** Why there is no result yet while data are being typed (a neutral note); null otherwise. */
  progress: string | null;
  completeParts: number;
}

export const MIN_PARTS = 2;

/** Reads the rows, writes the notes and, with enough complete parts, the request. */
export function buildStudy(input: GrrInput): Study {
  const { scheme, cells } = input;
  const o = operatorsOf(scheme);
  const r = trialsOf(scheme);
  const notes: string[] = [];
  const complete: number[][][] = [];
  const excluded: number[] = [];
  let anyData = false;
  for (let p = 0; p < scheme.parts; p++) {
    const row: number[][] = [];
    let empty = 0;
    let bad = false;
    for (let op = 0; op < o; op++) {
      const trials: number[] = [];
      for (let t = 0; t < r; t++) {
        const c = parseCell(cells[cellIndex(scheme, p, op, t)] ?? "");
        if (c.kind === "number") {
          trials.push(c.value);
        } else if (c.kind === "empty") {
          empty++;
        } else {
          bad = true;
        }
      }
      row.push(trials);
    }
    if (empty === o * r) {
      continue;
    }
    anyData = true;
    if (empty > 0 || bad) {
      excluded.push(p + 1);
    } else {
      complete.push(row);
    }
  }
  if (excluded.length > 0) {
    notes.push(T.partial(excluded.join(", ")));
  }
  const lsl = parseCell(input.lsl);
  const usl = parseCell(input.usl);
  if ((lsl.kind === "empty") !== (usl.kind === "empty")) {
    notes.push(T.onePair);
  }
  if (complete.length < MIN_PARTS) {
    const progress = anyData ? T.needParts(MIN_PARTS, complete.length) : null;
    return { request: null, notes, progress, completeParts: complete.length };
  }
  const request: GrrRequest =
    scheme.method === "RANGE"
      ? {
          method: "RANGE",
          a: complete.map((row) => row.flat()[0] ?? NaN),
          b: complete.map((row) => row.flat()[1] ?? NaN),
        }
      : { method: scheme.method, data: complete };
  if (lsl.kind === "number" && usl.kind === "number") {
    request.usl = usl.value;
    request.lsl = lsl.value;
  }
  const names = input.operatorNames.slice(0, o).map((n) => n.trim());
  if (names.some((n) => n !== "")) {
    while (names.length < o) {
      names.push("");
    }
    request.operatorNames = names;
  }
  return { request, notes, progress: null, completeParts: complete.length };
}

/** The first word of a name, cut to 13 characters and "…" when longer than 14. */
export function shortName(name: string): string {
  const word = Array.from(name.trim().split(/\s+/)[0] ?? "");
  return word.length > 14 ? `${word.slice(0, 13).join("")}…` : word.join("");
}

/** The grid's column headers, one per cell of a row. */
export function columnHeaders(scheme: Scheme, names: readonly string[]): string[] {
  const heads: string[] = [];
  const o = operatorsOf(scheme);
  const r = trialsOf(scheme);
  for (let op = 0; op < o; op++) {
    const letter = operatorLetter(op);
    const short = shortName(names[op] ?? "");
    for (let t = 0; t < r; t++) {
      if (scheme.method === "RANGE") {
        heads.push(short !== "" ? `${letter} — ${short}` : `оператор ${letter}`);
      } else {
        heads.push(`${letter}${t + 1}${t === 0 && short !== "" ? ` — ${short}` : ""}`);
      }
    }
  }
  return heads;
}

/** "Контролёры: A — Иванов · B — …", or null while every operator is only his letter. */
export function operatorLegend(count: number, names: readonly string[]): string | null {
  const parts: string[] = [];
  let named = false;
  for (let op = 0; op < count; op++) {
    const letter = operatorLetter(op);
    const name = (names[op] ?? "").trim();
    const label = name !== "" ? name : letter;
    named ||= label !== letter;
    parts.push(`${letter} — ${label}`);
  }
  return named ? T.legend + parts.join(" · ") : null;
}
