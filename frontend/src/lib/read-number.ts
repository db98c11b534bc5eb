// Reading numbers typed by people: a decimal comma or point, an optional sign
// and exponent; nothing else (no spaces inside, no hexadecimal).

const NUMBER = /^[+-]?(\d+([.,]\d*)?|[.,]\d+)([eE][+-]?\d+)?$/;

/** The typed number, or null when the text is blank or not a number. */
export function readNumber(text: string): number | null {
  const t = text.trim();
  if (!NUMBER.test(t)) {
    return null;
  }
  const n = Number(t.replace(",", "."));
  return Number.isFinite(n) ? n : null;
}
