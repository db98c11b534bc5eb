// The calculation verification (engineers and administrators): the
// installation facts checked against the build's manifest and the fixed
// suite of certified cases run through the program's own calculations.
import { ApiError, type ApiClient } from "./client";

/** One installed file: its SHA-256 now and the one the build's manifest holds. */
export interface VerificationFile {
  name: string;
  sha256: string;
  /** null when the manifest has no line for the file (or there is no manifest). */
  expected: string | null;
  ok: boolean;
}

export interface VerificationInstallation {
  version: string;
  commit: string;
  buildType: string;
  compiler: string;
  os: string;
  sqliteVersion: string;
  schemaVersion: number;
  /** Where the manifest was looked for. */
  manifest: string;
  files: VerificationFile[];
  /** Why the installation does not match its manifest; empty when it does. */
  problems: string[];
}

export interface VerificationCase {
  group: string;
  name: string;
  quantity: string;
  /** As published, digits kept. */
  certified: string;
  /** 15 significant digits; null when it could not be computed. */
  computed: string | null;
  /** The log relative error, one decimal (at most 15); null when not computed. */
  lre: number | null;
  /** The bar, e.g. "LRE ≥ 9" or "точно". */
  required: string;
  passed: boolean;
  /** Why the case failed, or a remark; "" otherwise. */
  note: string;
}

export interface VerificationReport {
  passed: boolean;
  /** UTC, "YYYY-MM-DDTHH:MM:SSZ". */
  ranAt: string;
  user: string;
  durationMs: number;
  installation: VerificationInstallation;
  cases: VerificationCase[];
  casesPassed: number;
  casesFailed: number;
}

/** Runs the whole suite; the answer is the new report (also kept as the last one). */
export function runVerification(api: ApiClient): Promise<VerificationReport> {
  return api.post<VerificationReport>("/api/verification");
}

/** The last report, or null when the suite has never run on this database. */
export async function getLastVerification(api: ApiClient): Promise<VerificationReport | null> {
  try {
    return await api.get<VerificationReport>("/api/verification");
  } catch (e) {
    if (e instanceof ApiError && e.status === 404) {
      return null;
    }
    throw e;
  }
}

/** The last report as a workbook. */
export function saveVerificationXlsx(api: ApiClient, fileName: string): Promise<void> {
  return api.saveFile("/api/verification/xlsx", fileName);
}
