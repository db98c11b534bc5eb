// The register of measuring instruments (the list; the register screen edits it).
import type { ApiClient } from "./client";

export interface Instrument {
  id: number;
  designation: string;
  kind: string;
  unit: string;
  resolution: number | null;
  rangeMin: number | null;
  rangeMax: number | null;
  /** "YYYY-MM-DD" or empty. */
  verifiedAt: string;
  verifiedUntil: string;
  note: string;
  active: boolean;
}

export function listInstruments(api: ApiClient): Promise<Instrument[]> {
  return api.get<Instrument[]>("/api/instruments");
}

/** "<kind> № <designation>", empty parts left out; "" when both are empty. */
export function instrumentName(i: Pick<Instrument, "kind" | "designation">): string {
  const kind = i.kind.trim();
  const designation = i.designation.trim();
  if (kind !== "" && designation !== "") {
    return `${kind} № ${designation}`;
  }
  return kind !== "" ? kind : designation;
}
