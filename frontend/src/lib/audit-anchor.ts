// The audit chain's head as printed protocols, workbooks and the database's
// information name it.

/** "Журнал аудита: запись № N · отпечаток …"; empty without a readable anchor (old or damaged snapshots). */
export function auditAnchorText(anchor: unknown): string {
  if (typeof anchor !== "object" || anchor === null) {
    return "";
  }
  const { record, hash16 } = anchor as { record?: unknown; hash16?: unknown };
  if (typeof record !== "number" || !Number.isInteger(record) || typeof hash16 !== "string" || hash16 === "") {
    return "";
  }
  return `Журнал аудита: запись № ${record} · отпечаток ${hash16}`;
}
