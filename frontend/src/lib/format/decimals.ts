// How many decimals the figures of a characteristic are shown with: its
// tolerances, control limits, centre lines and values, on screen, in print
// and in the workbook. One answer per characteristic, so that a tolerance
// 9,95 … 10,05 reads the same everywhere.

/** The most decimals a figure is shown with. */
export const MAX_DECIMALS = 6;

/** What the decision reads; every member may be missing. */
export interface DecimalsSource {
  /** The passport's own setting (0…6); null when not set. */
  decimals?: number | null;
  lsl?: number | null;
  usl?: number | null;
  /** The instrument's resolution (scale division). */
  resolution?: number | null;
  /** The values as typed (texts) or as stored (numbers). */
  values?: readonly (string | number)[];
}

const clamp = (d: number) => Math.min(MAX_DECIMALS, Math.max(0, d));

/**
 * The decimals of a number as it is stored: the digits after the point of
 * its shortest form (9.95 → 2, 10 → 0, 1e-7 → 7, 2.5e-5 → 6 once clamped).
 */
export function storedDecimals(v: number): number {
  if (!Number.isFinite(v)) {
    return 0;
  }
  const [mantissa = "", exponent = "0"] = String(Math.abs(v)).split("e");
  const point = mantissa.indexOf(".");
  const fraction = point < 0 ? 0 : mantissa.length - point - 1;
  return Math.max(0, fraction - Number(exponent));
}

/** The decimals of a value as typed: "10,050" → 3, "10" → 0; not a plain number → null. */
export function typedDecimals(text: string): number | null {
  const m = /^\s*[-+−]?\d*[.,]?(\d*)\s*$/.exec(text);
  if (m === null || !/\d/.test(text)) {
    return null;
  }
  return (m[1] ?? "").length;
}

function finite(v: number | null | undefined): v is number {
  return typeof v === "number" && Number.isFinite(v);
}

/**
 * The decimals of a characteristic's figures: the passport's setting when
 * given; else the finer of the tolerance's decimals and the instrument's
 * resolution; else the most decimals typed in the values; at most 6. With
 * nothing to go by, 3 (the system's usual number display).
 */
export function figureDecimals(src: DecimalsSource): number {
  if (finite(src.decimals) && Number.isInteger(src.decimals)) {
    return clamp(src.decimals);
  }
  const known = [src.lsl, src.usl, src.resolution].filter(finite);
  if (known.length > 0) {
    return clamp(Math.max(...known.map(storedDecimals)));
  }
  let most: number | null = null;
  for (const v of src.values ?? []) {
    const d = typeof v === "number" ? (Number.isFinite(v) ? storedDecimals(v) : null) : typedDecimals(v);
    if (d !== null && (most === null || d > most)) {
      most = d;
    }
  }
  return most === null ? 3 : clamp(most);
}

/**
 * The decimals of a figure computed from the values (a centre line, a
 * control limit, σ̂, a mean range): one more than the data's, so that a
 * centre line between two measurement steps is not rounded onto one, and
 * never fewer than 3 (a coarse tolerance does not make σ̂ read "0,02").
 */
export function computedDecimals(dataDecimals: number): number {
  return clamp(Math.max(3, dataDecimals + 1));
}

/**
 * The decimals of a stored variable protocol: as it was saved with, or, for
 * a protocol saved before they were kept, decided again from its tolerance
 * and values. Reads untrusted snapshots: a mistyped member counts as missing.
 */
export function snapshotDecimals(s: { decimals?: unknown; tolerances?: unknown; values?: unknown }): number {
  const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : null);
  const tol =
    typeof s.tolerances === "object" && s.tolerances !== null ? (s.tolerances as Record<string, unknown>) : {};
  return figureDecimals({
    decimals: num(s.decimals),
    lsl: num(tol.lsl),
    usl: num(tol.usl),
    values: Array.isArray(s.values) ? s.values.filter((v): v is number => num(v) !== null) : [],
  });
}
