// The audit trail (/api/audit): who changed what and when, newest first.
import type { ApiClient } from "./client";

/** One audit record. Member names are those of the JSON. */
export interface AuditEntry {
  id: number;
  /** UTC time, 2024-05-31T14:03:00Z. */
  createdAt: string;
  actor: string;
  /** "create", "update", "delete", "login", "login-fail", "logout". */
  action: string;
  entity: string;
  /** 0 when the record names no single object. */
  entityId: number;
  details: string;
  /** The changed fields: name → [before, after]; empty when the record names none. */
  changes: Record<string, [unknown, unknown]>;
  /** The reason given for the change; empty when none was asked or given. */
  reason: string;
}

/** The answer of GET /api/audit/verify: the chain recomputed from its first record. */
export interface AuditVerification {
  /** Records checked. */
  checked: number;
  /** The first record whose hash does not follow its predecessor's; null when the chain holds. */
  firstBroken: number | null;
  /** Missing chain positions as [from, to] ranges, ascending. */
  gaps: [number, number][];
}

/** The chain head a protocol was stored with: its position and the first 16 hex digits of its hash. */
export interface AuditAnchor {
  record: number;
  hash16: string;
}

export interface AuditQuery {
  /** Only records of exactly this entity; empty or absent: all. */
  entity?: string;
  /** 1…500; the program sends 200 otherwise. */
  limit?: number;
  /** Only records with an id below this one; 0 or absent: from the newest. */
  before?: number;
}

export function listAudit(api: ApiClient, q: AuditQuery = {}): Promise<AuditEntry[]> {
  const params = new URLSearchParams();
  if (q.entity !== undefined && q.entity !== "") {
    params.set("entity", q.entity);
  }
  if (q.limit !== undefined) {
    params.set("limit", String(q.limit));
  }
  if (q.before !== undefined) {
    params.set("before", String(q.before));
  }
  const text = params.toString();
  return api.get<AuditEntry[]>(text === "" ? "/api/audit" : `/api/audit?${text}`);
}

/** Recomputes the audit chain (administrators). */
export function verifyAudit(api: ApiClient): Promise<AuditVerification> {
  return api.get<AuditVerification>("/api/audit/verify");
}

/** The audit trail's workbook, filtered like the list. */
export function auditExportPath(entity: string): string {
  return entity === "" ? "/api/audit/export" : `/api/audit/export?${new URLSearchParams({ entity }).toString()}`;
}
