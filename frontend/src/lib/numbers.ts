// Number display shared by every screen: Russian locale (decimal comma,
// grouped thousands), "—" for a value that cannot be shown.

/** Shown for null, missing and non-finite values. */
export const NO_VALUE = "—";

const fixedFormats = new Map<number, Intl.NumberFormat>();

function fixedFormat(decimals: number): Intl.NumberFormat {
  let f = fixedFormats.get(decimals);
  if (f === undefined) {
    // "negative": a value that rounds to zero is shown without a minus sign.
    f = new Intl.NumberFormat("ru-RU", {
      minimumFractionDigits: decimals,
      maximumFractionDigits: decimals,
      signDisplay: "negative",
    });
    fixedFormats.set(decimals, f);
  }
  return f;
}

const shortFormat = new Intl.NumberFormat("ru-RU", {
  minimumFractionDigits: 0,
  maximumFractionDigits: 6,
  signDisplay: "negative",
});

function showable(value: number | null | undefined): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

/** The value with a fixed number of decimals (3 unless given): 1234.5 → "1 234,500". */
export function formatNumber(value: number | null | undefined, decimals = 3): string {
  return showable(value) ? fixedFormat(decimals).format(value) : NO_VALUE;
}

/** The value with up to 6 decimals and no trailing zeros: 10.050 → "10,05". */
export function formatShort(value: number | null | undefined): string {
  return showable(value) ? shortFormat.format(value) : NO_VALUE;
}
