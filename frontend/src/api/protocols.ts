// The protocol journal: saving, listing, reading, voiding and the period
// summary (/api/protocols…), and drawing protocol numbers
// (/api/protocol/next). Member names are those of the JSON.
import type { AuditAnchor } from "./audit";
import type { ApiClient } from "./client";

export type ProtocolKind = "SPC" | "MSA";

/** One journal row. */
export interface ProtocolSummary {
  id: number;
  protocolNo: string;
  paramName: string;
  partName: string;
  operator: string;
  batchNo: string;
  /** A process status, "grr-<verdict>" or empty. */
  status: string;
  kind: ProtocolKind;
  /** UTC time, 2024-05-31T14:03:00Z. */
  createdAt: string;
  /** Empty while the protocol is in force. */
  voidedAt: string;
  voidedBy: string;
  voidReason: string;
}

/** A whole protocol; the snapshot comes back as the JSON value it was saved as. */
export interface Protocol extends ProtocolSummary {
  characteristicId: number | null;
  sessionId: number | null;
  userId: number | null;
  snapshot: unknown;
}

/** Body of POST /api/protocols. */
export interface NewProtocol {
  /** Empty: the journal draws the number itself. */
  protocolNo: string;
  /** Fills {ЦЕХ} when the journal draws the number. */
  workshop: string;
  /** Left out: derived from the snapshot's chartType ("GRR" → MSA). */
  kind?: ProtocolKind;
  characteristicId: number | null;
  sessionId: number | null;
  userId: number | null;
  paramName: string;
  partName: string;
  operator: string;
  batchNo: string;
  status: string;
  snapshot: unknown;
}

/** The answer of POST /api/protocols: the stored protocol's id, number and time. */
export interface ProtocolRecord {
  id: number;
  protocolNo: string;
  createdAt: string;
  /** Set when the protocol was saved but its draft could not be closed. */
  warning?: string;
  /** The audit chain's head after the protocol's own record; the journal stores it in the snapshot. */
  auditAnchor?: AuditAnchor;
}

export interface ProtocolFilter {
  query?: string;
  /** A date (yyyy-mm-dd) or a UTC timestamp. */
  from?: string;
  to?: string;
  /** Empty or absent: both kinds. */
  kind?: ProtocolKind | "";
}

export interface ProtocolSummaryReport {
  from: string;
  to: string;
  total: number;
  byStatus: { excellent: number; acceptable: number; warning: number; critical: number };
  byKind: { SPC: number; MSA: number };
  grr: { acceptable: number; conditional: number; unacceptable: number };
  byProduct: { partName: string; total: number; critical: number }[];
  voided: number;
}

function withQuery(path: string, params: Record<string, string | undefined>): string {
  const q = new URLSearchParams();
  for (const [key, value] of Object.entries(params)) {
    if (value !== undefined && value !== "") {
      q.set(key, value);
    }
  }
  const text = q.toString();
  return text === "" ? path : `${path}?${text}`;
}

export function saveProtocol(api: ApiClient, p: NewProtocol): Promise<ProtocolRecord> {
  return api.post<ProtocolRecord>("/api/protocols", p);
}

export function listProtocols(api: ApiClient, f: ProtocolFilter = {}): Promise<ProtocolSummary[]> {
  return api.get<ProtocolSummary[]>(
    withQuery("/api/protocols", { query: f.query, from: f.from, to: f.to, kind: f.kind }),
  );
}

export function getProtocol(api: ApiClient, id: number): Promise<Protocol> {
  return api.get<Protocol>(`/api/protocols/${id}`);
}

export function voidProtocol(api: ApiClient, id: number, reason: string): Promise<void> {
  return api.post(`/api/protocols/${id}/void`, { reason });
}

export function unvoidProtocol(api: ApiClient, id: number): Promise<void> {
  return api.post(`/api/protocols/${id}/unvoid`);
}

export function protocolSummary(api: ApiClient, f: Omit<ProtocolFilter, "query"> = {}): Promise<ProtocolSummaryReport> {
  return api.get<ProtocolSummaryReport>(withQuery("/api/protocols/summary", { from: f.from, to: f.to, kind: f.kind }));
}

/** Draws the next protocol number of a kind for a workshop. */
export async function nextProtocolNo(api: ApiClient, kind: ProtocolKind, workshop: string): Promise<string> {
  const answer = await api.post<{ number: string }>(`/api/protocol/next?kind=${kind}`, { workshop, kind });
  return answer.number;
}
