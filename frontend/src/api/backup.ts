// Whole-database transfer (administrators): information, backup download,
// restore upload (applied at the next start of the program).
import type { AuditAnchor } from "./audit";
import type { ApiClient } from "./client";

/** What became of the last restore: applied at a start, refused (at upload or at a start), or rolled back at a start. */
export interface LastRestore {
  /** UTC, "YYYY-MM-DDTHH:MM:SSZ". */
  at: string;
  outcome: "applied" | "refused" | "rolledBack";
  /** Why it was refused or rolled back; "" when applied. */
  reason: string;
}

export interface BackupInfo {
  /** The file, or the database server without its password. */
  dbPath: string;
  pendingRestore: boolean;
  schemaVersion: number;
  /** null on a database server. */
  sizeBytes: number | null;
  /** On a database server: why backups and restores are the server's business (the program has none). */
  serverManaged?: string;
  /** null when no restore was ever tried on this database. */
  lastRestore: LastRestore | null;
  /** The audit chain's head; null while the trail is empty. */
  auditHead: AuditAnchor | null;
}

export interface RestoreAnswer {
  ok: boolean;
  restartRequired: boolean;
}

export function getBackupInfo(api: ApiClient): Promise<BackupInfo> {
  return api.get<BackupInfo>("/api/backup/info");
}

/** The backup file and the answer's Content-Disposition (null when absent). */
export async function downloadBackup(api: ApiClient): Promise<{ blob: Blob; disposition: string | null }> {
  const { blob, headers } = await api.downloadFile("/api/backup");
  return { blob, disposition: headers.get("Content-Disposition") };
}

/** Sends the file as the multipart field "file". */
export function uploadRestore(api: ApiClient, file: Blob, fileName: string): Promise<RestoreAnswer> {
  const form = new FormData();
  form.append("file", file, fileName);
  return api.upload<RestoreAnswer>("/api/restore", form);
}

/** Removes the staged copy: 204; 404 when nothing is staged. */
export function cancelRestore(api: ApiClient): Promise<void> {
  return api.del<void>("/api/restore");
}
