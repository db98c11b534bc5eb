import { type ReactNode, useCallback, useEffect, useState } from "react";
import { downloadBackup, getBackupInfo, uploadRestore, type BackupInfo } from "../../api/backup";
import { errorMessage, saveBlob } from "../../api/client";
import { useApi } from "../../api/context";
import { ErrorNote } from "../../components/ErrorNote";
import { T } from "./texts";
import { auditAnchorText } from "../../lib/audit-anchor";
import { MAX_RESTORE_BYTES, dispositionName, fallbackBackupName, formatSize, lastRestoreLine } from "./transfer";

type Info = { state: "loading" } | { state: "failed"; message: string } | { state: "ready"; info: BackupInfo };

/** Whole-database transfer: the backup download and the restore upload. */
export function DataSection({ isAdmin }: { isAdmin: boolean }) {
  return (
    <section className="settings__data" aria-labelledby="data-title">
      <h3 id="data-title" className="settings__data-title">
        {T.data}
      </h3>
      {isAdmin ? <Transfer /> : <p className="hint-note">{T.dataAdminOnly}</p>}
    </section>
  );
}

function Transfer() {
  const api = useApi();
  const [info, setInfo] = useState<Info>({ state: "loading" });
  const [busy, setBusy] = useState<"download" | "upload" | null>(null);
  const [file, setFile] = useState<File | null>(null);
  const [note, setNote] = useState<{ text: string; error: boolean } | null>(null);

  const loadInfo = useCallback(() => {
    getBackupInfo(api).then(
      (i) => setInfo({ state: "ready", info: i }),
      (e: unknown) => setInfo({ state: "failed", message: errorMessage(e) }),
    );
  }, [api]);

  useEffect(loadInfo, [loadInfo]);

  async function download() {
    setBusy("download");
    setNote(null);
    try {
      const { blob, disposition } = await downloadBackup(api);
      const name = dispositionName(disposition) ?? fallbackBackupName();
      saveBlob(blob, name);
      setNote({ text: T.downloaded(name), error: false });
    } catch (e) {
      setNote({ text: T.downloadFailed(errorMessage(e)), error: true });
    } finally {
      setBusy(null);
    }
  }

  async function upload() {
    if (file === null) {
      return;
    }
    setNote(null);
    if (file.size > MAX_RESTORE_BYTES) {
      setNote({ text: T.uploadFailed(T.tooLarge), error: true });
      return;
    }
    if (!window.confirm(T.confirmUpload)) {
      return;
    }
    setBusy("upload");
    try {
      await uploadRestore(api, file, file.name);
      setNote({ text: T.uploaded, error: false });
      loadInfo();
    } catch (e) {
      setNote({ text: T.uploadFailed(errorMessage(e)), error: true });
    } finally {
      setBusy(null);
    }
  }

  return (
    <div className="settings__transfer">
      {info.state === "ready" && (
        <>
          <p className="settings__db">
            {info.info.sizeBytes === null
              ? T.dbServerLine(info.info.dbPath, info.info.schemaVersion)
              : T.dbLine(info.info.dbPath, formatSize(info.info.sizeBytes), info.info.schemaVersion)}
          </p>
          {auditAnchorText(info.info.auditHead) !== "" && (
            <p className="settings__db">{auditAnchorText(info.info.auditHead)}</p>
          )}
          {info.info.lastRestore && (
            <p
              className={info.info.lastRestore.outcome === "applied" ? "settings__last-restore" : "error-note"}
              role="status"
            >
              {lastRestoreLine(info.info.lastRestore)}
            </p>
          )}
          {info.info.pendingRestore && (
            <p className="settings__pending" role="status">
              {T.pending}
            </p>
          )}
        </>
      )}
      {info.state === "failed" && <ErrorNote message={T.infoFailed(info.message)} />}
      {info.state === "ready" && info.info.serverManaged !== undefined ? (
        <p className="hint-note" role="note">
          {info.info.serverManaged}
        </p>
      ) : (
        <TransferControls
          busy={busy}
          file={file}
          onFile={setFile}
          onDownload={() => void download()}
          onUpload={() => void upload()}
        >
          {note !== null &&
            (note.error ? (
              <ErrorNote message={note.text} />
            ) : (
              <p className="ok-note" role="status">
                {note.text}
              </p>
            ))}
        </TransferControls>
      )}
    </div>
  );
}

/** The download and upload of the whole database file, with what the file holds. */
function TransferControls(props: {
  busy: "download" | "upload" | null;
  file: File | null;
  onFile: (f: File | null) => void;
  onDownload: () => void;
  onUpload: () => void;
  /** The outcome of the last download or upload, shown above the hint. */
  children: ReactNode;
}) {
  const { busy, file } = props;
  return (
    <>
      <div className="settings__transfer-row">
        <button type="button" className="button" disabled={busy !== null} onClick={props.onDownload}>
          {busy === "download" ? T.downloading : T.download}
        </button>
      </div>
      <div className="settings__transfer-row">
        <label className="field settings__file">
          <span className="field__label">{T.file}</span>
          <input type="file" accept=".spcdb,.db" onChange={(e) => props.onFile(e.target.files?.[0] ?? null)} />
        </label>
        <button type="button" className="button" disabled={busy !== null || file === null} onClick={props.onUpload}>
          {busy === "upload" ? T.uploading : T.upload}
        </button>
      </div>
      {props.children}
      <p className="field__hint">{T.dataHint}</p>
    </>
  );
}
