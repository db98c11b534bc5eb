import { useEffect, useRef, useState } from "react";
import { errorMessage } from "../api/client";

/**
 * A modal dialog, shown when it mounts, that confirms one request. While the
 * request runs the dialog is busy; a refusal keeps the dialog open with the
 * program's answer and everything typed in place; success calls onDone.
 */
export function useModalAction(onDone: () => void) {
  const dialog = useRef<HTMLDialogElement>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    const d = dialog.current;
    if (d !== null && !d.open) {
      d.showModal?.();
    }
  }, []);

  async function run(request: () => Promise<unknown>) {
    setBusy(true);
    setError(null);
    try {
      await request();
      onDone();
    } catch (e) {
      setError(errorMessage(e));
      setBusy(false);
    }
  }

  return { dialog, busy, error, run };
}
