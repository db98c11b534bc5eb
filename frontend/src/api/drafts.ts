// Measurement drafts: a session in state "draft" holds the grid cells as
// typed, so that a crash or another terminal loses nothing.
import { ApiError, type ApiClient } from "./client";

export interface Session {
  id: number;
  characteristicId: number;
  userId: number | null;
  batchNo: string;
  /** "draft" or "done". */
  status: string;
  /** The grid cells as typed, row by row. */
  cells: string[];
  createdAt: string;
  updatedAt: string;
}

/** The characteristic's open draft; null when it has none (404). */
export async function getDraft(api: ApiClient, characteristicId: number): Promise<Session | null> {
  try {
    return await api.get<Session>(`/api/sessions/draft?characteristicId=${characteristicId}`);
  } catch (e) {
    if (e instanceof ApiError && e.status === 404) {
      return null;
    }
    throw e;
  }
}

/** Creates the characteristic's draft, or answers the one it already has. */
export function createSession(api: ApiClient, characteristicId: number, userId: number | null): Promise<Session> {
  return api.post<Session>("/api/sessions", { characteristicId, userId });
}

/** Replaces the cells and batch number of a draft. */
export function updateSession(api: ApiClient, id: number, cells: string[], batchNo: string): Promise<void> {
  return api.put(`/api/sessions/${id}`, { cells, batchNo });
}

/**
 * Writes the draft while the page is going away (tab closed, reload): a
 * request the browser completes after the page is gone. Small drafts only
 * (the browser caps such bodies at 64 KiB); answers are not awaited.
 */
export function updateSessionOnLeave(id: number, cells: string[], batchNo: string, userName: string | null): boolean {
  const body = JSON.stringify({ cells, batchNo });
  if (body.length > 60_000 || typeof fetch === "undefined") {
    return false;
  }
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  if (userName !== null) {
    headers["X-User-Name"] = encodeURIComponent(userName);
  }
  fetch(`/api/sessions/${id}`, { method: "PUT", headers, body, keepalive: true }).catch(() => {});
  return true;
}
