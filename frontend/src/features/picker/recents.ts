// Recently started characteristics, kept in the browser under "spc.recents":
// at most 3, newest first, no two with the same id. Whatever the storage holds
// is checked on reading; anything unreadable counts as no entries.
import type { Selection } from "../../lib/selection";
import { selectionPath } from "../../lib/selection";

export const RECENTS_KEY = "spc.recents";
export const RECENTS_MAX = 3;

export interface RecentEntry {
  id: number;
  /** "<product> · <operation>" */
  path: string;
  name: string;
  unit: string;
  nominal: number | null;
  lsl: number | null;
  usl: number | null;
  chart: string;
}

function text(v: unknown): string {
  return typeof v === "string" ? v : "";
}

function num(v: unknown): number | null {
  return typeof v === "number" && Number.isFinite(v) ? v : null;
}

function entry(v: unknown): RecentEntry | null {
  if (typeof v !== "object" || v === null) {
    return null;
  }
  const o = v as Record<string, unknown>;
  const id = num(o.id);
  if (id === null || id <= 0) {
    return null;
  }
  return {
    id,
    path: text(o.path),
    name: text(o.name),
    unit: text(o.unit),
    nominal: num(o.nominal),
    lsl: num(o.lsl),
    usl: num(o.usl),
    chart: text(o.chart),
  };
}

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null; // storage forbidden by the browser
  }
}

export function readRecents(store: Storage | null = storage()): RecentEntry[] {
  try {
    const parsed: unknown = JSON.parse(store?.getItem(RECENTS_KEY) ?? "[]");
    if (!Array.isArray(parsed)) {
      return [];
    }
    return parsed
      .map(entry)
      .filter((e): e is RecentEntry => e !== null)
      .slice(0, RECENTS_MAX);
  } catch {
    return [];
  }
}

/** The list with the entry in front, duplicates by id dropped, cut to 3. */
export function withRecent(list: readonly RecentEntry[], e: RecentEntry): RecentEntry[] {
  return [e, ...list.filter((x) => x.id !== e.id)].slice(0, RECENTS_MAX);
}

export function recentOf(s: Selection): RecentEntry {
  const c = s.characteristic;
  return {
    id: c.id,
    path: selectionPath(s),
    name: c.name,
    unit: c.unit,
    nominal: c.nominal,
    lsl: c.lsl,
    usl: c.usl,
    chart: c.suggestedChart,
  };
}

/** Puts the selection in front of the stored list; a storage failure loses only the list. */
export function pushRecent(s: Selection, store: Storage | null = storage()): void {
  try {
    store?.setItem(RECENTS_KEY, JSON.stringify(withRecent(readRecents(store), recentOf(s))));
  } catch {
    // Full or forbidden storage: the recents are a convenience.
  }
}
