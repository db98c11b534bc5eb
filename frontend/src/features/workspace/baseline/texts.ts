// The fixed texts of the baseline (fixed limits) controls.
import { countOf, type PluralForms } from "../../../lib/plural";

export const POINTS: PluralForms = ["точка", "точки", "точек"];

/** Fewer points than this make the dialog warn about the fixed limits' real false-alarm rate. */
export const ADVISED_POINTS = 100;
/** The shortest reason the program accepts (characters, trimmed). */
export const MIN_REASON = 5;

export const T = {
  fixedLine: (date: string, points: number, author: string) =>
    `Границы зафиксированы: база от ${date}, ${countOf(points, POINTS)}, ${author}`,
  showPhaseI: "Показать пересчитанные границы (фаза I)",
  phaseIShown: "Показаны границы, пересчитанные по этим данным (фаза I) — для сравнения",
  fix: "Зафиксировать границы…",
  retire: "Снять фиксацию…",
  fixTitle: "Зафиксировать границы",
  fixExplain:
    "Границы рассчитываются по выбранным точкам той же картой, что и сейчас, и дальше все новые точки оцениваются по ним (фаза II).",
  from: "С точки",
  to: "По точку",
  excludedHead: "Исключённые точки",
  excludedNone: "Нет исключённых точек",
  addExcluded: "+ исключить точку",
  removeExcluded: "Убрать",
  excludedPoint: "Точка №",
  excludedReason: "Причина исключения",
  reason: `Причина фиксации (не менее ${MIN_REASON} символов)`,
  reasonPlaceholder: "например: процесс стабилен после наладки, партия 12–14",
  used: (n: number) => `Для границ используется: ${countOf(n, POINTS)}`,
  fewPoints: (n: number) =>
    `Используется меньше ${ADVISED_POINTS} точек (${n}). При 20–25 точках реальная частота ложных сигналов зафиксированных границ может быть в несколько раз выше или ниже номинальной.`,
  badRange: (last: number) => `Диапазон точек: от 1 до ${last}, начало не больше конца`,
  badExcluded: (text: string) => `«${text}» — не номер точки выбранного диапазона`,
  repeatedExcluded: (point: number) => `Точка ${point} исключена дважды`,
  noReason: (point: number) => `Точка ${point}: укажите причину исключения`,
  confirmFix: "Зафиксировать",
  retireTitle: "Снять фиксацию границ",
  retireExplain: (date: string) =>
    `База от ${date} перестанет действовать: новые точки будут оцениваться по границам, пересчитанным по данным. Сохранённые протоколы не изменятся.`,
  retireReason: `Причина снятия (не менее ${MIN_REASON} символов)`,
  confirmRetire: "Снять фиксацию",
  cancel: "Отмена",
  busy: "…",
  notLoaded: (msg: string) => `Зафиксированные границы не загрузились: ${msg}`,
} as const;
