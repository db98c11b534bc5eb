import { T } from "./texts";
import type { UndoOffers } from "./use-undo-offer";

/** "<what was done> [Отменить]" while the action can be taken back. */
export function UndoBar({ offers, place }: { offers: UndoOffers; place: "grid" | "events" }) {
  if (offers.offer === null || offers.offer.place !== place) {
    return null;
  }
  return (
    <div className="ws-undo" aria-live="polite">
      <span>{offers.offer.text}</span>
      <button type="button" className="button" onClick={offers.take}>
        {T.undoAction}
      </button>
    </div>
  );
}
