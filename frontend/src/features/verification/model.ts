// Pure helpers of the verification screen and its print.
import type { VerificationCase, VerificationReport } from "../../api/verification";

/** Cases in report order, split by their group (groups in the order they first appear). */
export function groupCases(cases: readonly VerificationCase[]): { group: string; cases: VerificationCase[] }[] {
  const out: { group: string; cases: VerificationCase[] }[] = [];
  for (const c of cases) {
    const last = out.at(-1);
    if (last !== undefined && last.group === c.group) {
      last.cases.push(c);
    } else {
      out.push({ group: c.group, cases: [c] });
    }
  }
  return out;
}

/** A number text of the report with the decimal comma of the screens ("1.5E-02" → "1,5E-02"). */
export function commaNumber(text: string | null): string {
  return text === null ? "—" : text.replace(".", ",");
}

/** The LRE with one decimal and a comma; "—" when not computed. */
export function lreText(lre: number | null): string {
  return lre === null ? "—" : lre.toFixed(1).replace(".", ",");
}

/** The date part of the report's time, for the workbook's file name. */
export function reportDate(r: VerificationReport): string {
  return r.ranAt.slice(0, 10);
}
