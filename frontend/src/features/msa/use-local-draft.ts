import { useEffect, useRef } from "react";
import { writeDraft, type GrrDraft, type StabDraft } from "./draft";

/**
 * Keeps the study on screen as a local draft: `delayMs` after the last
 * change, and at once when the section or the page is left.
 */
export function useLocalDraft<D extends Omit<GrrDraft, "savedAt"> | Omit<StabDraft, "savedAt">>(
  key: string,
  current: D,
  delayMs: number,
): void {
  const latest = useRef(current);
  useEffect(() => {
    latest.current = current;
    const timer = setTimeout(
      () => writeDraft(key, { ...current, savedAt: Date.now() } as GrrDraft | StabDraft),
      delayMs,
    );
    return () => clearTimeout(timer);
  }, [key, current, delayMs]);
  useEffect(() => {
    const save = () => writeDraft(key, { ...latest.current, savedAt: Date.now() } as GrrDraft | StabDraft);
    window.addEventListener("pagehide", save);
    return () => {
      window.removeEventListener("pagehide", save);
      save();
    };
  }, [key]);
}
