// Process events (re-setting, tool change, material batch…) attached to
// points of a draft.
import type { ApiClient } from "./client";

export interface SessionEvent {
  id: number;
  sessionId: number;
  /** 0 = before the first point, n = after point n. */
  pointIndex: number;
  eventType: string;
  comment: string;
  createdBy: string;
  createdAt: string;
}

export interface NewEvent {
  sessionId: number;
  pointIndex: number;
  eventType: string;
  comment: string;
  createdBy: string;
}

/** The events of a session, by point index then id. */
export function listEvents(api: ApiClient, sessionId: number): Promise<SessionEvent[]> {
  return api.get<SessionEvent[]>(`/api/events?sessionId=${sessionId}`);
}

export function addEvent(api: ApiClient, e: NewEvent): Promise<SessionEvent> {
  return api.post<SessionEvent>("/api/events", e);
}

export function deleteEvent(api: ApiClient, id: number): Promise<void> {
  return api.del(`/api/events/${id}`);
}
