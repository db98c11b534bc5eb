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
