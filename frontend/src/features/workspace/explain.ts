// The explanation drawer's texts: what a status, an out-of-limit point or a
// term means, and which learning topic tells more.
import type { StatusLevel } from "../../api/compute";

export type Explain =
  | { kind: "status" }
  | { kind: "out"; points: number[] }
  | { kind: "rule"; rule: string; desc: string; points: number[] }
  | { kind: "term"; term: string };

export interface Sections {
  what: string;
  why: string;
  todo: string;
}

export const SECTION_TITLES = { what: "Что случилось", why: "Почему", todo: "Что делать" } as const;

export const STATUS_TEXTS: Readonly<Record<StatusLevel, Sections>> = {
  excellent: {
    what: "Процесс стабилен, значения лежат в поле допуска с большим запасом.",
    why: "Разброс процесса намного меньше поля допуска, и настройка близка к номиналу.",
    todo: "Продолжайте работу в обычном режиме и вносите измерения по плану контроля.",
  },
  acceptable: {
    what: "Процесс укладывается в допуск с умеренным запасом.",
    why: "Разброс или смещение настройки съедают часть поля допуска, но запас ещё есть.",
    todo: "Продолжайте работу и следите за картой: при появлении тенденции сообщите наладчику.",
  },
  warning: {
    what: "Процесс близко подошёл к границе поля допуска.",
    why: "Разброс процесса велик относительно допуска или настройка смещена от номинала.",
    todo: "Проверьте наладку и центрирование, увеличьте частоту контроля; не запускайте крупную партию без подналадки.",
  },
  critical: {
    what: "Допуск не обеспечивается: часть изделий может выйти за границы поля допуска.",
    why: "Разброс процесса больше поля допуска или настройка сильно смещена.",
    todo: "Остановите процесс, проверьте средство измерения, наладку и оснастку, вызовите инженера по качеству.",
  },
};

export const NO_TOLERANCE_TEXTS: Sections = {
  what: "У характеристики нет допуска: карта оценивает только стабильность процесса.",
  why: "Индексы воспроизводимости сравнивают разброс с полем допуска; без границ их не с чем сравнить.",
  todo: "Следите за картой и правилами. Если у признака есть граница по чертежу, внесите её в паспорт характеристики.",
};

export const OUT_TEXTS: Sections = {
  what: "Точка вышла за контрольную границу карты.",
  why: "Выход за контрольную границу почти никогда не бывает случайным: он сигнализирует об особой причине изменчивости.",
  todo: "Найдите и устраните причину именно этой точки (наладка, инструмент, материал, измерение) и отметьте её событием процесса.",
};

export const OUT_TITLE = "Точка вне границ";
export const NO_RESULT_TITLE = "Нет данных";
export const NO_RESULT_TEXT = "Расчёт недоступен: введите достаточно измерений, чтобы получить вердикт.";
export const LEARN_MORE = "Подробнее в «Обучении» →";
export const NOT_FOUND = "Определение не найдено.";

export function pointWord(count: number): string {
  return count === 1 ? "точка" : "точки";
}

export function outLine(points: readonly number[]): string {
  return `Вне контрольных границ: ${pointWord(points.length)} № ${points.join(", ")}`;
}

export function outWarning(count: number): string {
  return `⚠ На карте есть ${pointWord(count)} вне контрольных границ — вероятная особая причина.`;
}

export interface Term {
  name: string;
  text: string;
  topic: string;
}

export const TERMS: Readonly<Record<string, Term>> = {
  cpk: {
    name: "Cpk",
    text: "Индекс воспроизводимости с учётом смещения: расстояние от среднего до ближайшей границы допуска в единицах 3σ̂.",
    topic: "cpcpk",
  },
  cp: {
    name: "Cp",
    text: "Потенциальная воспроизводимость: отношение поля допуска к разбросу процесса 6σ̂, без учёта смещения.",
    topic: "cpcpk",
  },
  sigma: {
    name: "σ̂",
    text: "Оценка стандартного отклонения внутри подгрупп (кратковременный разброс), по среднему размаху или СКО.",
    topic: "xmr",
  },
  limits: {
    name: "UCL / LCL",
    text: "Контрольные границы: ±3σ от центральной линии. Их задаёт сам процесс, а не чертёж.",
    topic: "limits-vs-tol",
  },
  cl: { name: "CL", text: "Центральная линия карты: среднее значение отображаемой величины.", topic: "xmr" },
  mr: {
    name: "MR",
    text: "Скользящий размах: модуль разности двух соседних значений, мера кратковременного разброса.",
    topic: "xmr",
  },
  tol: {
    name: "USL / LSL",
    text: "Верхняя и нижняя границы поля допуска из чертежа. Сравниваются с разбросом при расчёте Cp и Cpk.",
    topic: "limits-vs-tol",
  },
  "special-cause": {
    name: "Особая причина",
    text: "Неслучайная причина изменчивости (поломка, смена наладки, материала): её нужно найти и устранить.",
    topic: "special-causes",
  },
  stability: {
    name: "Стабильность",
    text: "Процесс стабилен, когда все точки внутри контрольных границ и нет неслучайных серий.",
    topic: "special-causes",
  },
  normality: {
    name: "Нормальность",
    text: "Проверка Андерсона–Дарлинга: при A²* > 0,752 распределение не нормально, и индексы пригодности условны.",
    topic: "normality",
  },
};

/** What to check for each kind of non-random pattern, by the rule's code. */
const RULE_CHECKS: readonly { codes: readonly string[]; text: string }[] = [
  {
    codes: ["G2", "W4", "N2"],
    text: "Серия по одну сторону от средней — смещение настройки. Проверьте наладку и её смещение, смену инструмента или оснастки, новую партию материала, смену контролёра или средства измерения.",
  },
  {
    codes: ["G3", "N3"],
    text: "Тренд — значения уходят в одну сторону. Проверьте износ инструмента, нагрев станка или детали, дрейф средства измерения.",
  },
  {
    codes: ["N4"],
    text: "Пилообразное чередование — два источника поочерёдно или перерегулирование. Проверьте, не чередуются ли станки, оснастка, контролёры, и не подналаживают ли процесс после каждой детали.",
  },
  {
    codes: ["W2", "W3", "N5", "N6"],
    text: "Точки собираются у одной границы — сдвиг среднего. Проверьте наладку, инструмент и материал на этом участке.",
  },
  {
    codes: ["N7"],
    text: "Точки слишком близко к средней — стратификация. Проверьте, не смешаны ли в подгруппе детали разных потоков и по тем ли данным рассчитаны границы.",
  },
  {
    codes: ["N8"],
    text: "Точки избегают средней — смесь двух распределений. Проверьте, не попадают ли в одну выборку детали разных станков, гнёзд или партий материала.",
  },
];

export const RULE_TODO_DEFAULT =
  "Найдите, что изменилось на этом участке (наладка, инструмент, материал, измерение), и отметьте причину событием процесса.";

export function ruleTodo(rule: string): string {
  return RULE_CHECKS.find((c) => c.codes.includes(rule))?.text ?? RULE_TODO_DEFAULT;
}

export function ruleTitle(rule: string): string {
  return `Правило ${rule}`;
}

export function runLine(points: readonly number[]): string {
  const first = points[0] ?? 0;
  const last = points[points.length - 1] ?? 0;
  return points.length > 2 && last - first === points.length - 1
    ? `Точки серии: № ${first}–${last}`
    : `Точки серии: № ${points.join(", ")}`;
}

/** The stretch of a rule's marked points (indices from 0, sorted) that holds the point: gaps of one point allowed (2 of 3, 4 of 5). */
export function runAround(indices: readonly number[], index: number): number[] {
  const sorted = [...indices].sort((a, b) => a - b);
  const at = sorted.indexOf(index);
  if (at < 0) {
    return [index];
  }
  let from = at;
  let to = at;
  while (from > 0 && (sorted[from] ?? 0) - (sorted[from - 1] ?? 0) <= 2) from--;
  while (to < sorted.length - 1 && (sorted[to + 1] ?? 0) - (sorted[to] ?? 0) <= 2) to++;
  return sorted.slice(from, to + 1);
}

/**
 * How many points a rule looks at, read from its text ("9 подряд …",
 * "2 из 3 подряд …"): the program marks only the points where the pattern
 * is complete, the run began that many points earlier.
 */
export function ruleSpan(desc: string): number {
  const m = /^(\d+)(?: из (\d+))? подряд/.exec(desc);
  return m === null ? 1 : Number(m[2] ?? m[1]);
}

/** What a click on an upper-chart point (index from 0) explains. */
export function pointExplain(
  index: number,
  outOfLimits: readonly number[],
  ruleHits: readonly { rule: string; desc: string; indices: readonly number[] }[],
): Explain {
  if (outOfLimits.includes(index)) {
    return { kind: "out", points: outOfLimits.map((k) => k + 1) };
  }
  const hit = ruleHits.find((h) => h.indices.includes(index));
  if (hit !== undefined) {
    const run = runAround(hit.indices, index);
    const start = Math.max(0, (run[0] ?? index) - ruleSpan(hit.desc) + 1);
    const before = Array.from({ length: (run[0] ?? index) - start }, (_, k) => start + k);
    return { kind: "rule", rule: hit.rule, desc: hit.desc, points: [...before, ...run].map((k) => k + 1) };
  }
  return { kind: "status" };
}
