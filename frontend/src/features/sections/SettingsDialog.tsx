import { useEffect, useRef } from "react";
import "./sections.css";

/** The settings dialog's frame; its fields come with the settings screen. */
export function SettingsDialog({ onClose }: { onClose: () => void }) {
  const dialog = useRef<HTMLDialogElement>(null);
  useEffect(() => {
    const d = dialog.current;
    if (d !== null && !d.open) {
      d.showModal?.();
    }
  }, []);
  return (
    <dialog ref={dialog} className="dialog" aria-labelledby="settings-title" onClose={onClose}>
      <h2 id="settings-title" className="dialog__title">Справочники и настройки (M-REF)</h2>
      <p className="hint-note">Раздел появится в следующей версии программы.</p>
      <div className="dialog__actions">
        <button type="button" className="button button--primary" onClick={onClose}>
          Закрыть
        </button>
      </div>
    </dialog>
  );
}
