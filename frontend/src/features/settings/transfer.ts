// Pure pieces of the data section: sizes, the offered file name, the upload
// limit, the line about the last restore.
import type { LastRestore } from "../../api/backup";
import { formatNumber } from "../../lib/numbers";
import { T } from "./texts";

/** The program refuses a restore upload above 256 MiB. */
export const MAX_RESTORE_BYTES = 256 * 1024 * 1024;

const UNITS = ["Б", "КБ", "МБ", "ГБ"];

/** Bytes in Б, КБ, МБ or ГБ, dividing by 1024, with 1 decimal above bytes. */
export function formatSize(bytes: number): string {
  let v = bytes;
  let unit = 0;
  while (v >= 1024 && unit < UNITS.length - 1) {
    v /= 1024;
    unit++;
  }
  return unit === 0 ? `${Math.round(v)} Б` : `${formatNumber(v, 1)} ${UNITS[unit]}`;
}

/**
 * The file name of a Content-Disposition value: the UTF-8 form
 * (filename*=UTF-8''…) first, then the plain one (filename="…"); null when
 * neither can be read.
 */
export function dispositionName(header: string | null): string | null {
  if (header === null) {
    return null;
  }
  const star = /filename\*\s*=\s*UTF-8''([^;\s]+)/i.exec(header);
  if (star?.[1] !== undefined) {
    try {
      const name = decodeURIComponent(star[1]);
      if (name !== "") {
        return name;
      }
    } catch {
      // a broken percent-encoding: try the plain form
    }
  }
  const plain = /filename\s*=\s*(?:"([^"]*)"|([^;\s]+))/i.exec(header);
  const name = plain?.[1] ?? plain?.[2] ?? "";
  return name !== "" ? name : null;
}

/** The name used when the answer offers none: "Kvarta-данные-<yyyy>-<mm>-<dd>.spcdb" of the local date. */
export function fallbackBackupName(now: Date = new Date()): string {
  const two = (n: number) => String(n).padStart(2, "0");
  return `Kvarta-данные-${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}.spcdb`;
}

/** A UTC time of the program in the local short form; the text itself when it is not a time. */
function localDateTime(iso: string): string {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? iso : d.toLocaleString("ru-RU", { dateStyle: "short", timeStyle: "short" });
}

/** The line about the last restore. */
export function lastRestoreLine(last: LastRestore): string {
  const at = localDateTime(last.at);
  switch (last.outcome) {
    case "applied":
      return T.lastApplied(at);
    case "refused":
      return T.lastRefused(at, last.reason);
    case "rolledBack":
      return T.lastRolledBack(at, last.reason);
  }
}
