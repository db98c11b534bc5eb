import { describe, expect, it } from "vitest";
import type { Config } from "../../api/config";
import { buildConfig, formOf, type SettingsForm } from "./form";
import { CHECKS } from "./texts";
import { dispositionName, fallbackBackupName, formatSize } from "./transfer";

const stored: Config = {
  workshops: ["Цех 1"],
  operators: [],
  units: ["мм"],
  thresholds: { excellent: 1.67, acceptable: 1.33, warning: 1 },
  grr: { acceptPct: 10, conditionalPct: 30, minNdc: 5 },
  eventTypes: ["Переналадка"],
  protocolTemplate: "SPC-{NNN}",
  protocolCounter: 17,
  protocolTemplateMsa: "MSA-{NNN}",
  protocolCounterMsa: 4,
  ruleSet: "GOST",
  signAuthorRole: "Инженер по качеству",
  signCheckerRole: "Директор по качеству",
  signCheckerName: "",
};

function edited(change: Partial<SettingsForm>) {
  return buildConfig(stored, { ...formOf(stored), ...change });
}

describe("settings checks before saving", () => {
  it.each<[Partial<SettingsForm>, string]>([
    [{ acceptPct: "30", conditionalPct: "10" }, CHECKS.grr],
    [{ acceptPct: "", conditionalPct: "30" }, CHECKS.grr],
    [{ acceptPct: "0" }, CHECKS.grr],
    [{ minNdc: "0,4" }, CHECKS.grr],
    [{ minNdc: "пять" }, CHECKS.grr],
    [{ eventTypes: " \n  \n" }, CHECKS.eventTypes],
    [{ protocolTemplateMsa: "   " }, CHECKS.templates],
    [{ signCheckerRole: " " }, CHECKS.roles],
    [{ excellent: "" }, CHECKS.cpk],
    // the first failing check wins
    [{ acceptPct: "30", conditionalPct: "10", eventTypes: "", protocolTemplate: "" }, CHECKS.grr],
    [{ eventTypes: "", protocolTemplate: "", signAuthorRole: "" }, CHECKS.eventTypes],
    [{ protocolTemplate: "", signAuthorRole: "" }, CHECKS.templates],
  ])("%j is refused", (change, text) => {
    expect(edited(change)).toEqual({ error: text });
  });

  it("sends the whole document with the edited fields replaced", () => {
    const out = edited({
      workshops: " Цех 1 \n\nЦех 7\n",
      operators: "",
      acceptPct: "12,5",
      conditionalPct: "30.5",
      minNdc: "4,6",
      excellent: "2",
      acceptable: "1,5",
      warning: "1,1",
      protocolTemplate: "  SPC-{ГГГГ}-{NNN} ",
      signCheckerName: " Петров П.П. ",
      eventTypes: "Переналадка\r\nДругое",
      ruleSet: "WE",
    });
    expect(out).toEqual({
      config: {
        ...stored,
        workshops: ["Цех 1", "Цех 7"],
        operators: [],
        units: ["мм"],
        thresholds: { excellent: 2, acceptable: 1.5, warning: 1.1 },
        grr: { acceptPct: 12.5, conditionalPct: 30.5, minNdc: 5 },
        eventTypes: ["Переналадка", "Другое"],
        protocolTemplate: "SPC-{ГГГГ}-{NNN}",
        ruleSet: "WE",
        signCheckerName: "Петров П.П.",
      },
    });
  });
});

describe("data transfer pieces", () => {
  it.each([
    [0, "0 Б"],
    [1023, "1023 Б"],
    [1024, "1,0 КБ"],
    [1536, "1,5 КБ"],
    [5 * 1024 * 1024 + 300 * 1024, "5,3 МБ"],
    [2.4 * 1024 ** 3, "2,4 ГБ"],
    [3 * 1024 ** 4, "3 072,0 ГБ"],
  ])("%i bytes are %j", (bytes, text) => {
    expect(formatSize(bytes).replace(/\u00a0/g, " ")).toBe(text);
  });

  it.each([
    [
      "attachment; filename=\"Kvarta-data-2024-05-31.spcdb\"; filename*=UTF-8''Kvarta-%D0%B4%D0%B0%D0%BD%D0%BD%D1%8B%D0%B5-2024-05-31.spcdb",
      "Kvarta-данные-2024-05-31.spcdb",
    ],
    ['attachment; filename="Kvarta-data-2024-05-31.spcdb"', "Kvarta-data-2024-05-31.spcdb"],
    ["attachment; filename=plain.db", "plain.db"],
    ["attachment; filename*=UTF-8''%D0%B4%ZZ; filename=\"fallback.spcdb\"", "fallback.spcdb"],
    ["attachment", null],
    [null, null],
  ])("the name in %j is %j", (header, name) => {
    expect(dispositionName(header)).toBe(name);
  });

  it("falls back to a name of the local date", () => {
    expect(fallbackBackupName(new Date(2024, 0, 5, 23, 59))).toBe("Kvarta-данные-2024-01-05.spcdb");
  });
});
