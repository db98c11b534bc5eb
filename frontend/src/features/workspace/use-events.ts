// The process events of the open draft: loaded with it, added (the draft is
// created first when there is none yet) and deleted.
import { useState } from "react";
import { errorMessage, type ApiClient } from "../../api/client";
import { addEvent, deleteEvent, listEvents, type SessionEvent } from "../../api/events";
import type { DraftSaver } from "./use-draft";
import { T } from "./texts";

export interface ProcessEvents {
  events: SessionEvent[];
  /** The failure of the last addition; empty when it went through. */
  error: string;
  /** Loads the events of a draft found on opening; false when they did not load. */
  load: (sessionId: number) => Promise<boolean>;
  add: (pointIndex: number, eventType: string, comment: string) => Promise<boolean>;
  /** Hides the event at once; `commit` deletes it in the program, `undo` shows it again. */
  remove: (id: number) => { undo: () => void; commit: () => void };
  /** The draft became a protocol: its events went with it. */
  reset: () => void;
}

export function useProcessEvents(api: ApiClient, saver: DraftSaver, createdBy: string): ProcessEvents {
  const [events, setEvents] = useState<SessionEvent[]>([]);
  const [error, setError] = useState("");

  return {
    events,
    error,
    load: (sessionId) =>
      listEvents(api, sessionId).then(
        (list) => {
          setEvents(list);
          return true;
        },
        () => false,
      ),
    async add(pointIndex, eventType, comment) {
      const gen = saver.generation();
      try {
        const sessionId = await saver.ensure();
        const ev = await addEvent(api, { sessionId, pointIndex, eventType, comment, createdBy });
        if (gen === saver.generation()) {
          setEvents((es) => [...es, ev]);
        }
        setError("");
        return true;
      } catch (e) {
        setError(T.eventNotSaved(errorMessage(e)));
        return false;
      }
    },
    remove(id) {
      const ev = events.find((e) => e.id === id);
      setEvents((es) => es.filter((e) => e.id !== id));
      const putBack = () => {
        if (ev !== undefined) {
          setEvents((es) => (es.some((e) => e.id === id) ? es : [...es, ev]));
        }
      };
      return {
        undo: putBack,
        commit: () =>
          void deleteEvent(api, id).then(
            () => {},
            (e: unknown) => {
              putBack();
              setError(T.eventNotDeleted(errorMessage(e)));
            },
          ),
      };
    },
    reset: () => setEvents([]),
  };
}
