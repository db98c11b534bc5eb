// Numbers as table files write them: a decimal comma or point and, in
// larger numbers, thousands separators ("1.000,92", "1 000,92" with an
// ordinary, no-break or narrow no-break space, "1,000.92"). A value is
// turned into the grid's text (no grouping, a decimal comma) and read by
// the same rule as a typed value.
import { readNumber } from "../read-number";

export type DecimalMark = "," | ".";
export type Thousands = "none" | "space" | "." | ",";

export interface NumberFormat {
  decimal: DecimalMark;
  thousands: Thousands;
}

/** The spaces that group digits: ordinary, no-break, narrow no-break, thin. */
const SPACE = "[ \\u00a0\\u202f\\u2009]";

function groupedPattern(thousands: Exclude<Thousands, "none">, decimal: DecimalMark): RegExp {
  const g = thousands === "space" ? SPACE : `\\${thousands}`;
  return new RegExp(`^[+-]?\\d{1,3}(?:${g}\\d{3})+(?:\\${decimal}\\d*)?(?:[eE][+-]?\\d+)?$`);
}

const PATTERNS = new Map<string, RegExp>();
function grouped(format: NumberFormat): RegExp | null {
  if (format.thousands === "none" || format.thousands === format.decimal) {
    return null;
  }
  const key = format.thousands + format.decimal;
  let re = PATTERNS.get(key);
  if (re === undefined) {
    re = groupedPattern(format.thousands, format.decimal);
    PATTERNS.set(key, re);
  }
  return re;
}

const GROUP_CHARS = /[ \u00a0\u202f\u2009.,]/g;

/**
 * The value as the grid's text ("1000,92"), or null when it is not a number
 * written in this format. Grouping must be by threes to be taken as grouping.
 */
export function gridText(text: string, format: NumberFormat): string | null {
  let t = text.trim();
  if (t === "") {
    return null;
  }
  const g = grouped(format);
  if (g !== null && g.test(t)) {
    const d = t.indexOf(format.decimal);
    const whole = d < 0 ? t : t.slice(0, d);
    t = whole.replace(GROUP_CHARS, "") + t.slice(whole.length);
  }
  const other = format.decimal === "," ? "." : ",";
  if (t.includes(other)) {
    return null;
  }
  if (format.decimal === ".") {
    t = t.replace(".", ",");
  }
  return readNumber(t) === null ? null : t;
}

const GROUPED_BY_POINTS = /^[+-]?\d{1,3}(?:\.\d{3})+(?:,\d*)?$/;
const GROUPED_BY_COMMAS = /^[+-]?\d{1,3}(?:,\d{3})+(?:\.\d*)?$/;
const NUMERIC_LOOKING = /^[+-]?[\d \u00a0\u202f\u2009.,]*\d(?:[eE][+-]?\d+)?$/;

/**
 * The format the values of a sample are most likely written in. A single
 * mark followed by exactly three digits ("1.250") is ambiguous: it counts a
 * little for being the decimal mark, since measurements are written with
 * decimals far more often than in thousands.
 */
export function detectFormat(sample: Iterable<string>): NumberFormat {
  const score = { ",": 0, ".": 0 };
  let space = 0;
  let groupedBy: DecimalMark | null = null;
  for (const raw of sample) {
    const t = raw.trim();
    if (!NUMERIC_LOOKING.test(t)) continue;
    if (/\d[ \u00a0\u202f\u2009]\d{3}(?!\d)/.test(t)) space++;
    const commas = t.split(",").length - 1;
    const points = t.split(".").length - 1;
    // Grouped by threes, with or without decimals: the other mark is the decimal one.
    if (GROUPED_BY_POINTS.test(t) && (points > 1 || commas === 1)) {
      score[","] += 10;
      groupedBy = ".";
    } else if (GROUPED_BY_COMMAS.test(t) && (commas > 1 || points === 1)) {
      score["."] += 10;
      groupedBy = ",";
    } else if (commas + points === 1) {
      const mark = commas === 1 ? "," : ".";
      const ambiguous = new RegExp(`^[+-]?[1-9]\\d{0,2}\\${mark}\\d{3}$`).test(t);
      score[mark] += ambiguous ? 1 : 10;
    }
    // Anything else (a date "16.12.2026", a version "1.2.3") says nothing of numbers.
  }
  const decimal: DecimalMark = score["."] > score[","] ? "." : ",";
  const thousands: Thousands = space > 0 ? "space" : groupedBy !== null && groupedBy !== decimal ? groupedBy : "none";
  return { decimal, thousands };
}
