// The gauge R&R data sheet's state: the scheme (method and counts, with the
// counts as typed), the cells and which were left, the operators' names and
// the note of the last paste. Changing the scheme keeps the cells that fit
// and asks before filled ones are dropped.
import { useEffect, useState } from "react";
import type { GrrDraft } from "./draft";
import { cellCount, clampCount, DEFAULT_SCHEME, LIMITS, remapCells, type Scheme } from "./scheme";
import { T } from "./texts";

const PASTED_NOTE_MS = 4000;

export type CountField = "parts" | "operators" | "trials";

function emptyCells(s: Scheme): string[] {
  return new Array<string>(cellCount(s)).fill("");
}

/** Operator names kept for 3 operators whatever the scheme shows. */
function padNames(names: readonly string[] | undefined): string[] {
  const out = [...(names ?? [])];
  while (out.length < 3) {
    out.push("");
  }
  return out;
}

export function useGrrGrid(draft: GrrDraft | null) {
  const [scheme, setScheme] = useState<Scheme>(() =>
    draft === null
      ? DEFAULT_SCHEME
      : { method: draft.method, parts: draft.parts, operators: draft.operators, trials: draft.trials },
  );
  const [counts, setCounts] = useState(() => ({
    parts: String(scheme.parts),
    operators: String(scheme.operators),
    trials: String(scheme.trials),
  }));
  const [cells, setCells] = useState<string[]>(() => draft?.cells ?? emptyCells(DEFAULT_SCHEME));
  // The cells of a restored study were left before: their unreadable texts are marked at once.
  const [touched, setTouched] = useState<Set<number>>(() => new Set(draft === null ? [] : draft.cells.keys()));
  const [names, setNames] = useState<string[]>(() => padNames(draft?.operatorNames));
  const [pasted, setPasted] = useState<number | null>(null);

  useEffect(() => {
    if (pasted === null) {
      return;
    }
    const timer = setTimeout(() => setPasted(null), PASTED_NOTE_MS);
    return () => clearTimeout(timer);
  }, [pasted]);

  /** Moves to a new scheme, asking before filled cells are dropped; false when refused. */
  function changeScheme(next: Scheme): boolean {
    if (JSON.stringify(next) === JSON.stringify(scheme)) {
      return true;
    }
    const moved = remapCells(cells, scheme, next);
    if (moved.lost > 0 && !window.confirm(T.confirmDrop(moved.lost))) {
      return false;
    }
    setScheme(next);
    setCells(moved.cells);
    setTouched(new Set());
    return true;
  }

  /** Takes the typed count into the scheme (clamped), or puts the scheme's back when refused. */
  function applyCount(field: CountField) {
    const [min, max] = LIMITS[field];
    const value = clampCount(counts[field], min, max, scheme[field]);
    const ok = changeScheme({ ...scheme, [field]: value });
    setCounts({ ...counts, [field]: String(ok ? value : scheme[field]) });
  }

  return {
    scheme,
    counts,
    cells,
    touched,
    names,
    pasted,
    changeScheme,
    applyCount,
    typeCount: (field: CountField, text: string) => setCounts({ ...counts, [field]: text }),
    nameOperator: (i: number, name: string) => setNames(names.map((n, j) => (j === i ? name : n))),
    write(next: string[], written: readonly number[]) {
      setCells(next);
      if (written.length > 0) {
        setTouched(new Set([...touched, ...written]));
      }
    },
    touch: (i: number) => setTouched(new Set([...touched, i])),
    clear() {
      setCells(emptyCells(scheme));
      setTouched(new Set());
    },
    setPasted,
  };
}

export type GrrGrid = ReturnType<typeof useGrrGrid>;
