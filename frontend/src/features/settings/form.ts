// The settings form: the configuration as typed texts, the local checks
// before saving and the document that is sent.
import type { Config } from "../../api/config";
import { readNumber } from "../../lib/read-number";
import { CHECKS } from "./texts";

export interface SettingsForm {
  workshops: string;
  operators: string;
  units: string;
  signAuthorRole: string;
  signCheckerRole: string;
  signCheckerName: string;
  excellent: string;
  acceptable: string;
  warning: string;
  protocolTemplate: string;
  protocolTemplateMsa: string;
  acceptPct: string;
  conditionalPct: string;
  minNdc: string;
  eventTypes: string;
  ruleSet: string;
}

function numberText(v: number): string {
  return String(v).replace(".", ",");
}

function lines(list: string[] | null): string {
  return (list ?? []).join("\n");
}

export function formOf(c: Config): SettingsForm {
  return {
    workshops: lines(c.workshops),
    operators: lines(c.operators),
    units: lines(c.units),
    signAuthorRole: c.signAuthorRole,
    signCheckerRole: c.signCheckerRole,
    signCheckerName: c.signCheckerName,
    excellent: numberText(c.thresholds.excellent),
    acceptable: numberText(c.thresholds.acceptable),
    warning: numberText(c.thresholds.warning),
    protocolTemplate: c.protocolTemplate,
    protocolTemplateMsa: c.protocolTemplateMsa,
    acceptPct: numberText(c.grr.acceptPct),
    conditionalPct: numberText(c.grr.conditionalPct),
    minNdc: numberText(c.grr.minNdc),
    eventTypes: lines(c.eventTypes),
    ruleSet: c.ruleSet,
  };
}

/** One entry per non-empty trimmed line. */
export function splitLines(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((l) => l.trim())
    .filter((l) => l !== "");
}

/**
 * The document to send: the configuration given (read fresh, so that the
 * counters are the stored ones) with the edited fields replaced; or the text
 * of the first local check that fails.
 */
export function buildConfig(base: Config, f: SettingsForm): { config: Config } | { error: string } {
  const accept = readNumber(f.acceptPct);
  const conditional = readNumber(f.conditionalPct);
  const ndcRaw = readNumber(f.minNdc);
  const ndc = ndcRaw === null ? null : Math.round(ndcRaw);
  if (accept === null || conditional === null || ndc === null || !(accept > 0) || !(conditional > accept) || ndc < 1) {
    return { error: CHECKS.grr };
  }
  const eventTypes = splitLines(f.eventTypes);
  if (eventTypes.length === 0) {
    return { error: CHECKS.eventTypes };
  }
  const protocolTemplate = f.protocolTemplate.trim();
  const protocolTemplateMsa = f.protocolTemplateMsa.trim();
  if (protocolTemplate === "" || protocolTemplateMsa === "") {
    return { error: CHECKS.templates };
  }
  const signAuthorRole = f.signAuthorRole.trim();
  const signCheckerRole = f.signCheckerRole.trim();
  if (signAuthorRole === "" || signCheckerRole === "") {
    return { error: CHECKS.roles };
  }
  const excellent = readNumber(f.excellent);
  const acceptable = readNumber(f.acceptable);
  const warning = readNumber(f.warning);
  if (excellent === null || acceptable === null || warning === null) {
    return { error: CHECKS.cpk };
  }
  return {
    config: {
      ...base,
      workshops: splitLines(f.workshops),
      operators: splitLines(f.operators),
      units: splitLines(f.units),
      thresholds: { excellent, acceptable, warning },
      grr: { acceptPct: accept, conditionalPct: conditional, minNdc: ndc },
      eventTypes,
      protocolTemplate,
      protocolTemplateMsa,
      ruleSet: f.ruleSet,
      signAuthorRole,
      signCheckerRole,
      signCheckerName: f.signCheckerName.trim(),
    },
  };
}
