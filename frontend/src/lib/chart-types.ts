// Chart-type labels, the same on every screen and in printed protocols.

export const CHART_TYPE_LABELS: Readonly<Record<string, string>> = {
  XMR: "X-MR (индивидуальные)",
  XR: "X̄-R (подгруппы, размах)",
  XS: "X̄-S (подгруппы, СКО)",
  MER: "Me-R (медианная)",
  P: "p-карта (доля несоотв., переменный объём)",
  NP: "np-карта (число несоотв., постоянный объём)",
  C: "c-карта (число несоответствий)",
  U: "u-карта (несоответствий на единицу)",
};

/** The label of a chart code; a code without a label is shown as is. */
export function chartTypeLabel(code: string): string {
  return Object.hasOwn(CHART_TYPE_LABELS, code) ? (CHART_TYPE_LABELS[code] as string) : code;
}
