// Presentation of the capability models: the passport's choices with their
// one-line explanations, the model names, parameters and method as every
// screen, print and copy shows them.
import type { CapabilityModel, Histogram, ModelCandidate, NormalPoint } from "../api/compute";
import { modelCurve } from "./density";
import { formatNumber, NO_VALUE } from "./numbers";

/** The passport's settings in the order the editor offers them, each with its one-line explanation. */
export const DISTRIBUTIONS: readonly (readonly [code: string, title: string, explanation: string])[] = [
  ["normal", "Нормальное", "Обычные Cp/Cpk по σ̂ — для размеров, разброс которых симметричен вокруг настройки."],
  [
    "auto",
    "Авто (подбор модели)",
    "Программа пробует модели по порядку и берёт первую, которую не отвергает проверка Андерсона–Дарлинга (p ≥ 0,05).",
  ],
  ["lognormal", "Логнормальное", "Положительные величины с длинным правым хвостом: шероховатость, загрязнённость."],
  ["weibull", "Вейбулла", "Величины, ограниченные нулём снизу, с гибкой асимметрией: биение, плоскостность, износ."],
  [
    "foldedNormal",
    "Свёрнутое нормальное",
    "Модуль отклонения от нуля: позиционный допуск, соосность, отклонение от номинала без знака.",
  ],
  ["rayleigh", "Рэлея", "Радиальное отклонение при одинаковом разбросе по двум осям: позиция, радиальное биение."],
  ["boxCox", "Бокса–Кокса", "Степенное преобразование к нормальному закону; только для положительных значений."],
  [
    "johnson",
    "Джонсона",
    "Семейство SU/SB/SL, описывает почти любую форму; выбирайте, когда другие модели не подходят.",
  ],
];

const TITLES: Readonly<Record<string, string>> = {
  normal: "нормальное распределение",
  lognormal: "логнормальное распределение",
  weibull: "распределение Вейбулла",
  foldedNormal: "свёрнутое нормальное распределение",
  rayleigh: "распределение Рэлея",
  boxCox: "преобразование Бокса–Кокса",
  johnson: "распределение Джонсона",
};

/** The model's name in running text; an unknown code as it is. */
export function modelTitle(code: string): string {
  return TITLES[code] ?? code;
}

/** The passport setting's name ("Нормальное", "Авто (подбор модели)", …); an unknown code as it is. */
export function distributionTitle(code: string): string {
  return DISTRIBUTIONS.find(([c]) => c === code)?.[1] ?? code;
}

const SYMBOLS: Readonly<Record<string, string>> = {
  mu: "μ",
  sigma: "σ",
  shape: "k",
  scale: "c",
  lambda: "λ",
  gamma: "γ",
  delta: "δ",
  xi: "ξ",
};

// Parameters range from 1e-4 (a Rayleigh σ in mm) to hundreds: 5 significant digits suit all.
const significant = new Intl.NumberFormat("ru-RU", { maximumSignificantDigits: 5, signDisplay: "negative" });

const PARAMETER_ORDER = ["family", "lambda", "mu", "sigma", "shape", "scale", "gamma", "delta", "xi"];

/**
 * The model's parameters as one line: "μ = 0,1234 · σ = 0,5"; the Johnson
 * family first ("SU · γ = …"); 5 significant digits; a missing value "—".
 */
export function parametersText(m: Pick<CapabilityModel, "model" | "parameters">): string {
  const p = m.parameters ?? {};
  const names = Object.keys(p).sort((a, b) => PARAMETER_ORDER.indexOf(a) - PARAMETER_ORDER.indexOf(b));
  const parts: string[] = [];
  for (const name of names) {
    const v = p[name];
    if (name === "family") {
      parts.push(typeof v === "string" ? v : NO_VALUE);
      continue;
    }
    const symbol = SYMBOLS[name] ?? name;
    parts.push(`${symbol} = ${typeof v === "number" && Number.isFinite(v) ? significant.format(v) : NO_VALUE}`);
  }
  return parts.join(" · ");
}

/** "процентильный метод" for a fitted non-normal model, the normal law's indices otherwise. */
export function methodText(method: string): string {
  return method === "percentile" ? "процентильный метод" : "нормальный закон (σ)";
}

/** "A² = 0,321 · p = 0,452"; "—" for what is missing; p below 0,001 as "< 0,001". */
export function fitText(a2: number | null | undefined, p: number | null | undefined): string {
  const pText = typeof p === "number" && p < 0.001 ? "< 0,001" : formatNumber(p, 3);
  return `A² = ${formatNumber(a2, 3)} · p = ${pText}`;
}

/** Whether a fitted model other than the normal law answers the capability (Cp/Cpk are not defined then). */
export function isNonNormal(m: Pick<CapabilityModel, "model"> | null | undefined): boolean {
  return m !== null && m !== undefined && m.model !== "normal";
}

/** One candidate as a short line: "логнормальное распределение: p = 0,452", or why it was not fitted. */
export function candidateText(c: ModelCandidate): string {
  if (c.reason !== undefined && c.reason !== "") {
    return `${modelTitle(c.model)}: не подобрано — ${c.reason}`;
  }
  return `${modelTitle(c.model)}: ${fitText(c.a2, c.pValue)}`;
}

/** The index a status is graded on: Ppk of a fitted non-normal model, Cpk otherwise. */
export function gradedIndex(r: {
  cpk: number | null;
  ppk: number | null;
  capabilityModel?: Pick<CapabilityModel, "model"> | null;
}): { index: "Cpk" | "Ppk"; value: number | null } {
  return isNonNormal(r.capabilityModel) ? { index: "Ppk", value: r.ppk } : { index: "Cpk", value: r.cpk };
}

/** A labelled line of the model's description. */
export interface ModelFigure {
  label: string;
  value: string;
}

/** The model as every copy describes it: name, parameters, method, fit and quantiles. */
export function modelFigures(m: CapabilityModel): ModelFigure[] {
  const q = (v: number | null) => formatNumber(v, 4);
  return [
    { label: "Модель распределения", value: modelTitle(m.model) },
    { label: "Параметры", value: parametersText(m) },
    { label: "Метод", value: methodText(m.method) },
    { label: "Согласие (Андерсон–Дарлинг)", value: fitText(m.a2, m.pValue) },
    { label: "X0,135 · X50 · X99,865", value: `${q(m.x0135)} · ${q(m.x50)} · ${q(m.x99865)}` },
  ];
}

/** The curve a histogram draws for a fitted model. */
export interface DrawnModel {
  title: string;
  curve: NormalPoint[];
}

/**
 * What the histogram draws instead of the normal curve: the fitted non-normal
 * model's density (the stored curve when a protocol kept one); null for the
 * normal law, or when nothing can be drawn (the normal curve stays then).
 */
export function drawnModel(
  histogram: Pick<Histogram, "bins">,
  m: CapabilityModel | null | undefined,
  stored?: NormalPoint[] | null,
): DrawnModel | null {
  if (m === null || m === undefined || !isNonNormal(m)) {
    return null;
  }
  const curve = stored !== undefined && stored !== null && stored.length > 1 ? stored : modelCurve(histogram, m);
  return curve === null ? null : { title: modelTitle(m.model), curve };
}
