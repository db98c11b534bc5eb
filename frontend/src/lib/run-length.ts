// How average run lengths are shown: rounded to what the reader can use
// ("~92", "~9,3"), never with more figures than the computation supports.
import { NO_VALUE } from "./numbers";

const wholeFormat = new Intl.NumberFormat("ru-RU", { maximumFractionDigits: 0 });
const tenthFormat = new Intl.NumberFormat("ru-RU", { minimumFractionDigits: 1, maximumFractionDigits: 1 });
const millionFormat = new Intl.NumberFormat("ru-RU", { maximumSignificantDigits: 2 });

/**
 * A run length in points: one decimal below 10, whole numbers below 10^6
 * (thousands grouped), millions with two significant figures above; "—" for
 * anything that is not a finite number of at least 1.
 */
export function formatRunLength(arl: number | null | undefined): string {
  if (typeof arl !== "number" || !Number.isFinite(arl) || arl < 1) {
    return NO_VALUE;
  }
  if (arl < 9.95) {
    return tenthFormat.format(arl);
  }
  if (arl < 999_999.5) {
    return wholeFormat.format(arl);
  }
  return `${millionFormat.format(arl / 1e6)} млн`;
}

/** The line shown beside a rule set and under the EWMA and CUSUM parameters. */
export function runLengthText(arl0: number, arl1: number): string {
  return `ложная тревога в среднем раз в ~${formatRunLength(arl0)} точек; сдвиг на 1σ замечается в среднем за ~${formatRunLength(arl1)} точек`;
}

/** Says what sigma the shift is counted in. */
export const RUN_LENGTH_SIGMA_HINT =
  "σ — разброс наносимых на карту точек: для карт X̄ это σ/√n процесса (n — объём подгруппы).";
