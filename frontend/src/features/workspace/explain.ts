// The explanation drawer's texts: what a status, an out-of-limit point or a
// term means, and which learning topic tells more.
import type { StatusLevel } from "../../api/compute";

export type Explain = { kind: "status" } | { kind: "out"; points: number[] } | { kind: "term"; term: string };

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

/** What a click on an upper-chart point (index from 0) explains. */
export function pointExplain(
  index: number,
  outOfLimits: readonly number[],
  ruleHits: readonly { indices: readonly number[] }[],
): Explain {
  if (outOfLimits.includes(index)) {
    return { kind: "out", points: outOfLimits.map((k) => k + 1) };
  }
  if (ruleHits.some((h) => h.indices.includes(index))) {
    return { kind: "term", term: "special-cause" };
  }
  return { kind: "status" };
}
