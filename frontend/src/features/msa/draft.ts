// The unfinished inputs of the MSA section, kept in the browser's local
// storage for a day. A stored value of any other shape is ignored.
import { cellCount, isMethod, LIMITS, type Scheme } from "./scheme";

export const GRR_DRAFT_KEY = "msa-draft-v1";
export const STAB_DRAFT_KEY = "msa-stab-draft-v1";

/** A draft older than this is deleted on opening. */
export const DRAFT_MAX_AGE_MS = 24 * 60 * 60 * 1000;

export interface GrrDraft extends Scheme {
  cells: string[];
  lsl: string;
  usl: string;
  paramName: string;
  unit: string;
  characteristicId: number | null;
  instrumentId: number | null;
  operatorNames?: string[];
  savedAt: number;
}

export interface StabDraft {
  trials: number;
  cells: string[];
  reference: string;
  unit: string;
  savedAt: number;
}

type Obj = Record<string, unknown>;

function within(v: unknown, [min, max]: readonly [number, number]): v is number {
  return typeof v === "number" && Number.isInteger(v) && v >= min && v <= max;
}

function texts(v: unknown): v is string[] {
  return Array.isArray(v) && v.every((x) => typeof x === "string");
}

const text = (v: unknown) => (typeof v === "string" ? v : "");
const id = (v: unknown) => (typeof v === "number" && Number.isInteger(v) && v > 0 ? v : null);

/** Reads the stored JSON object, deleting it when it is too old or unreadable. */
function readStored(key: string, now: number): Obj | null {
  let raw: string | null;
  try {
    raw = localStorage.getItem(key);
  } catch {
    return null;
  }
  if (raw === null) {
    return null;
  }
  let v: unknown;
  try {
    v = JSON.parse(raw);
  } catch {
    v = null;
  }
  if (typeof v !== "object" || v === null || Array.isArray(v)) {
    return null;
  }
  const o = v as Obj;
  if (typeof o.savedAt !== "number" || !(now - o.savedAt <= DRAFT_MAX_AGE_MS)) {
    localStorage.removeItem(key);
    return null;
  }
  return o;
}

/** The gauge R&R draft when it is at most a day old and consistent; else null. */
export function readGrrDraft(now = Date.now()): GrrDraft | null {
  const o = readStored(GRR_DRAFT_KEY, now);
  if (o === null || !isMethod(o.method) || !within(o.parts, LIMITS.parts)) {
    return null;
  }
  const range = o.method === "RANGE";
  // The range method has no operator or trial counts of its own: keep the defaults of the others.
  const operators = within(o.operators, LIMITS.operators) ? o.operators : range ? 2 : null;
  const trials = within(o.trials, LIMITS.trials) ? o.trials : range ? 2 : null;
  if (operators === null || trials === null) {
    return null;
  }
  if (o.operatorNames !== undefined && !texts(o.operatorNames)) {
    return null;
  }
  const scheme: Scheme = { method: o.method, parts: o.parts, operators, trials };
  if (!texts(o.cells) || o.cells.length !== cellCount(scheme)) {
    return null;
  }
  return {
    ...scheme,
    cells: o.cells,
    lsl: text(o.lsl),
    usl: text(o.usl),
    paramName: text(o.paramName),
    unit: text(o.unit),
    characteristicId: id(o.characteristicId),
    instrumentId: id(o.instrumentId),
    operatorNames: o.operatorNames,
    savedAt: o.savedAt as number,
  };
}

/** The stability draft when it is at most a day old and consistent; else null. */
export function readStabDraft(now = Date.now()): StabDraft | null {
  const o = readStored(STAB_DRAFT_KEY, now);
  if (o === null || !within(o.trials, [1, 10]) || !texts(o.cells) || o.cells.length % o.trials !== 0) {
    return null;
  }
  return {
    trials: o.trials,
    cells: o.cells,
    reference: text(o.reference),
    unit: text(o.unit),
    savedAt: o.savedAt as number,
  };
}

/** Stores a draft; a full or refused storage only loses the draft. */
export function writeDraft(key: string, draft: GrrDraft | StabDraft): void {
  try {
    localStorage.setItem(key, JSON.stringify(draft));
  } catch {
    // Nothing to do: the input on screen is intact.
  }
}
