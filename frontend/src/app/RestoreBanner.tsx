import { useEffect, useState } from "react";
import { cancelRestore, getBackupInfo } from "../api/backup";
import { ApiError, errorMessage } from "../api/client";
import { useApi } from "../api/context";
import { ErrorNote } from "../components/ErrorNote";

export const RESTORE_TEXTS = {
  pending:
    "⚠ Загружена копия для восстановления: при следующем запуске программы она заменит базу, и всё изменённое после загрузки пропадёт.",
  changesData: "Это касается и работы на этом экране.",
  cancel: "Отменить загрузку",
  busy: "…",
} as const;

interface RestoreBannerProps {
  /** The info is read again whenever this changes (the route, the settings dialog closing). */
  refreshKey: string;
  /** The screen on view changes data: the warning says its work is at stake too. */
  changesData: boolean;
}

/**
 * For administrators, on every screen: a staged restore replaces the whole
 * database at the next start, so every change made meanwhile is lost. The
 * banner says so and offers to withdraw the upload.
 */
export function RestoreBanner({ refreshKey, changesData }: RestoreBannerProps) {
  const api = useApi();
  const [pending, setPending] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [tick, setTick] = useState(0);

  useEffect(() => {
    let live = true;
    // A failed look is silent: the settings show the transfer's own errors.
    getBackupInfo(api).then(
      (info) => live && setPending(info.pendingRestore),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [api, refreshKey, tick]);

  if (!pending) {
    return null;
  }

  async function cancel() {
    setBusy(true);
    setError(null);
    try {
      await cancelRestore(api);
    } catch (e) {
      // Nothing staged any more (another administrator withdrew it): the banner is simply out of date.
      if (!(e instanceof ApiError && e.status === 404)) {
        setError(errorMessage(e));
      }
    } finally {
      setBusy(false);
      setTick((t) => t + 1);
    }
  }

  return (
    <div className="restore-banner" role="alert">
      <span>
        {RESTORE_TEXTS.pending}
        {changesData && ` ${RESTORE_TEXTS.changesData}`}
      </span>
      <button type="button" className="button" disabled={busy} onClick={() => void cancel()}>
        {busy ? RESTORE_TEXTS.busy : RESTORE_TEXTS.cancel}
      </button>
      {error !== null && <ErrorNote message={error} />}
    </div>
  );
}
