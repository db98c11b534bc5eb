// One destructive action at a time can be taken back for a while: its bar
// offers "Отменить"; when the time runs out, or the next such action comes,
// the action is made final (an event's deletion reaches the program only then).
import { useEffect, useRef, useState } from "react";

export const UNDO_MS = 10_000;

export interface UndoOffer {
  /** Where the bar shows: beside the control that acted. */
  place: "grid" | "events";
  text: string;
  undo: () => void;
  /** Makes the action final; nothing for actions already done. */
  commit?: () => void;
}

export interface UndoOffers {
  offer: UndoOffer | null;
  show: (o: UndoOffer) => void;
  /** Takes the shown action back. */
  take: () => void;
}

export function useUndoOffer(): UndoOffers {
  const [offer, setOffer] = useState<UndoOffer | null>(null);
  const current = useRef<UndoOffer | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);

  function settle(next: UndoOffer | null) {
    clearTimeout(timer.current);
    current.current = next;
    setOffer(next);
    if (next !== null) {
      timer.current = setTimeout(() => {
        next.commit?.();
        settle(null);
      }, UNDO_MS);
    }
  }

  // Leaving the screen makes the pending action final.
  useEffect(
    () => () => {
      clearTimeout(timer.current);
      current.current?.commit?.();
    },
    [],
  );

  return {
    offer,
    show(o) {
      current.current?.commit?.();
      settle(o);
    },
    take() {
      current.current?.undo();
      settle(null);
    },
  };
}
