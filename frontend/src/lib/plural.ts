// Russian plural forms of a count.

/** The three forms of a noun: for 1 ("запись"), 2–4 ("записи"), 5 and more ("записей"). */
export type PluralForms = readonly [one: string, few: string, many: string];

/** The form that goes with n: 1, 21, 101 → one; 2–4, 22–24 → few; 0, 5–20, 11–14, 111 → many. */
export function pluralForm(n: number, [one, few, many]: PluralForms): string {
  const whole = Math.abs(Math.trunc(n));
  const last2 = whole % 100;
  const last = whole % 10;
  if (last2 >= 11 && last2 <= 14) {
    return many;
  }
  if (last === 1) {
    return one;
  }
  return last >= 2 && last <= 4 ? few : many;
}

/** "<n> <form>": "1 запись", "2 записи", "5 записей". */
export function countOf(n: number, forms: PluralForms): string {
  return `${n} ${pluralForm(n, forms)}`;
}

export const RECORDS: PluralForms = ["запись", "записи", "записей"];
