// Saving a screen's protocol into the journal once per content: printing or
// exporting the same study again reuses the protocol saved first.
import type { ApiClient } from "../../api/client";
import { saveProtocol, type NewProtocol, type ProtocolRecord } from "../../api/protocols";
import { protocolStatus, type Snapshot } from "../snapshot";

/** The protocol a screen saved last and the signature of what it was saved for. */
export interface SavedProtocol<S extends Snapshot = Snapshot> {
  signature: string;
  snapshot: S;
}

export type SavedRef<S extends Snapshot> = { current: SavedProtocol<S> | null };

/** A journal row to write: everything but the status, which the snapshot gives. */
export type ProtocolRow<S extends Snapshot> = Omit<NewProtocol, "status" | "snapshot"> & { snapshot: S };

export interface ProtocolToSave<S extends Snapshot> {
  /** What makes two saves the same protocol, given the number it is asked or saved under. */
  signature: (protocolNo: string) => string;
  /** The number asked for; empty lets the journal draw it. */
  protocolNo: string;
  /** The row, built only when this content is not saved yet; null when there is nothing to save. */
  build: () => Promise<ProtocolRow<S> | null>;
}

export interface SaveOutcome<S extends Snapshot> {
  /** The snapshot as stored, its meta carrying the journal's number. */
  snapshot: S;
  /** The journal's answer when this call saved; null when the protocol had been saved already. */
  record: ProtocolRecord | null;
}

/** Saves the protocol unless this content is saved already; null when there is nothing to save. Rejects when saving fails. */
export async function saveOnce<S extends Snapshot>(
  api: ApiClient,
  saved: SavedRef<S>,
  p: ProtocolToSave<S>,
): Promise<SaveOutcome<S> | null> {
  const last = saved.current;
  if (last !== null && last.signature === p.signature(p.protocolNo)) {
    return { snapshot: last.snapshot, record: null };
  }
  const row = await p.build();
  if (row === null) {
    return null;
  }
  const record = await saveProtocol(api, { ...row, status: protocolStatus(row.snapshot) });
  const snapshot: S = { ...row.snapshot, meta: { ...row.snapshot.meta, protocolNo: record.protocolNo } };
  if (record.auditAnchor !== undefined) {
    // The journal stored the snapshot with the audit chain's head: the copies made now carry it too.
    snapshot.auditAnchor = record.auditAnchor;
  }
  saved.current = { signature: p.signature(record.protocolNo), snapshot };
  return { snapshot, record };
}
