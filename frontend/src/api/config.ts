// The reference configuration document.
import type { ApiClient } from "./client";

/** Cpk boundaries of the statuses, as the configuration holds them. */
export interface Thresholds {
  excellent: number;
  acceptable: number;
  warning: number;
}

export interface GRRThresholds {
  acceptPct: number;
  conditionalPct: number;
  minNdc: number;
}

export interface Config {
  workshops: string[] | null;
  operators: string[] | null;
  units: string[] | null;
  thresholds: Thresholds;
  grr: GRRThresholds;
  eventTypes: string[];
  protocolTemplate: string;
  protocolCounter: number;
  protocolTemplateMsa: string;
  protocolCounterMsa: number;
  ruleSet: string;
  signAuthorRole: string;
  signCheckerRole: string;
  signCheckerName: string;
}

export function getConfig(api: ApiClient): Promise<Config> {
  return api.get<Config>("/api/config");
}

/** Stores the whole document; answers it as stored (normalisations applied). */
export function saveConfig(api: ApiClient, c: Config): Promise<Config> {
  return api.put<Config>("/api/config", c);
}
