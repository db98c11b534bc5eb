// The journal screen's fixed texts.
import { countOf, RECORDS } from "../../lib/plural";

export const T = {
  limitsLabel: "Контрольные границы",
  heading: "Журнал",
  viewProtocols: "Протоколы",
  viewActions: "Действия",

  kindAll: "Все",
  search: "Поиск: №, параметр, изделие, контролёр, партия",
  dateFrom: "с",
  dateTo: "по",
  hideVoided: "Скрыть аннулированные",
  hideVoidedTip: "Только вид списка: записи остаются в журнале",
  summaryButton: "Сводка за период",
  count: (n: number) => countOf(n, RECORDS),
  hiddenCount: (k: number) => ` · скрыто аннулированных: ${k}`,
  loading: "Загрузка…",

  colNo: "№ протокола",
  colKind: "Тип",
  colDate: "Дата",
  colPart: "Изделие",
  colParam: "Параметр",
  colStatus: "Статус",
  colOperator: "Контролёр",
  colBatch: "Партия",
  voidBadge: "АННУЛИРОВАН",
  voidTip: (when: string, by: string, reason: string) => `АННУЛИРОВАН ${when} · ${by}. Причина: ${reason}`,

  allHidden: (k: number) =>
    `Все найденные протоколы аннулированы (${k}). Снимите галку «Скрыть аннулированные», чтобы их увидеть.`,
  noneFound: "Протоколов не найдено. Они появляются здесь при экспорте PDF/XLSX с экрана контроля.",
  noneMatch: "Ни один протокол не подходит под выбранные фильтры (тип, поиск, даты) — измените или очистите их.",

  damaged: (no: string) => `Протокол ${no}: снимок повреждён — просмотр невозможен.`,
  panelTitle: (no: string) => `Протокол ${no}`,
  voidedBlock: "ПРОТОКОЛ АННУЛИРОВАН",
  reason: (r: string) => `Причина: ${r}`,
  batch: (b: string) => `партия ${b}`,
  openHint: "Выберите протокол в списке — он откроется здесь из своего снимка.",
  print: "Печать PDF",
  xlsx: "XLSX",
  busy: "…",
  voidButton: "Аннулировать",
  unvoidButton: "Снять аннулирование",
  printFailed: (m: string) => `Печать PDF: ${m}`,
  printBlocked: "окно протокола не открылось — разрешите всплывающие окна для программы",
  exportFailed: (m: string) => `XLSX: ${m}`,
  attributeLine: (cl: string, level: string, out: number) =>
    `CL ${cl} · уровень несоотв. ${level} · вне границ: ${out}`,
  chartsLoading: "Загрузка графиков…",
  outOfLimits: "Точек вне границ",
  figuresTitle: "Расчётные показатели",
  rulesTitle: "Сработавшие правила",
  noRules: "Правила особых причин не сработали.",
  conclusionTitle: "Заключение",

  grrTitle: "Gage R&R",
  grrInstrument: (name: string) => ` · СИ: ${name}`,
  grrSchemeRange: (parts: string) => `${parts} дет. × 2 оп. × 1 замер`,
  grrScheme: (parts: string, ops: string, trials: string) => `${parts} дет. × ${ops} оп. × ${trials} повт.`,
  grrByTv: "по изменчивости (TV)",
  grrByTol: "по допуску",
  grrPct: (pct: string) => `%GRR ${pct} %`,
  grrComponents: [
    ["ev", "pctEv", "EV (сходимость)"],
    ["av", "pctAv", "AV (воспроизв.)"],
    ["grr", "pctGrr", "GRR"],
    ["pv", "pctPv", "PV (детали)"],
  ] as const,
  grrTv: "TV (полная)",

  voidTitle: (no: string) => `Аннулировать протокол ${no}`,
  voidExplain:
    "Протокол останется в журнале и будет печататься и выгружаться с отметкой об аннулировании. Запись не удаляется и не редактируется.",
  voidReasonLabel: (min: number) => `Причина аннулирования (обязательно, не менее ${min} символов)`,
  voidReasonPlaceholder: "Например: ошибка ввода данных, измерения выполнены неповеренным СИ",
  cancel: "Отмена",

  summaryTitle: "Сводка за период",
  summaryFrom: (d: string) => `с ${d}`,
  summaryTo: (d: string) => `по ${d}`,
  summaryFromOpen: "с начала журнала",
  summaryToOpen: "по последнюю запись",
  summaryTotal: "Протоколов",
  summaryVoided: "Аннулировано",
  summaryByStatus: "По статусам (количественные карты)",
  summaryStatus: "Статус",
  summaryCount: "Протоколов",
  summaryShare: "Доля",
  summaryByProduct: "По изделиям",
  summaryProduct: "Изделие",
  summaryCritical: "из них критических",
  summaryNoPart: "(изделие не указано)",
  summaryNoProducts: "За период действующих протоколов нет.",
  summaryGrr: "Вердикты Gage R&R",
  summaryVerdict: "Вердикт",
  summaryNote: "Аннулированные протоколы (§3.12) остаются в журнале, но в разбивки сводки не входят.",
  summaryDownload: "Скачать XLSX",
  close: "Закрыть",

  entity: "объект",
  entityAll: "— все —",
  refresh: "Обновить",
  more: "Показать ещё",
  colWhen: "Когда",
  colWho: "Кто",
  colAction: "Действие",
  colObject: "Объект",
  colDetails: "Что именно",
  noActions:
    "Действий пока нет. След появляется при изменении справочников, настроек, фиксации протоколов и работе с событиями на карте.",
  reasonLine: (r: string) => `Причина: ${r}`,
  yes: "да",
  no: "нет",
  verify: "Проверить целостность",
  verifying: "Проверка…",
  auditXlsx: "Выгрузить XLSX",
  auditXlsxFailed: (m: string) => `XLSX: ${m}`,
  verifyFailed: (m: string) => `Проверка целостности: ${m}`,
  chainEmpty: "Журнал действий пуст — проверять нечего.",
  chainIntact: (checked: string) => `Журнал действий цел: проверено ${checked}, цепочка не нарушена.`,
  chainBroken: (checked: string) => `Журнал действий нарушен (проверено ${checked}).`,
  chainFirstBroken: (id: number) => `Первая нарушенная запись: № ${id}.`,
  chainGaps: (ranges: string) => `Недостаёт записей: ${ranges}.`,
} as const;

/** Labels of the fields a change record names; others are shown as they are. */
export const FIELD_LABELS: Readonly<Record<string, string>> = {
  name: "наименование",
  drawingNo: "чертёж №",
  workshop: "цех",
  unit: "единица",
  nominal: "номинал",
  lsl: "LSL",
  usl: "USL",
  dataKind: "тип данных",
  subgroupSize: "объём подгруппы",
  instrumentId: "СИ",
  chartType: "тип карты",
  distribution: "модель распределения",
  active: "активен",
  designation: "обозначение",
  kind: "вид",
  resolution: "цена деления",
  rangeMin: "диапазон от",
  rangeMax: "диапазон до",
  verifiedAt: "поверен",
  verifiedUntil: "поверка до",
  note: "примечание",
  role: "роль",
  secret: "секрет",
  voidedAt: "аннулирован",
  voidedBy: "аннулировал",
  voidReason: "причина аннулирования",
};

/** Audit entities with their labels, in the order of the filter. */
export const ENTITY_LABELS: readonly (readonly [string, string])[] = [
  ["product", "изделие"],
  ["operation", "операция"],
  ["characteristic", "характеристика"],
  ["instrument", "СИ"],
  ["user", "пользователь"],
  ["protocol", "протокол"],
  ["event", "событие на карте"],
  ["config", "настройки M-REF"],
  ["auth", "вход в систему"],
];

/** The object of a sign-in record is the user who signs in (or tried to). */
export const SIGN_IN_ENTITY = "auth";
export const SIGN_IN_OBJECT = "пользователь";
/** "Кто" of a failed sign-in that names nobody (records written before names were kept). */
export const UNKNOWN_ACTOR = "неизвестный";

export const ACTION_LABELS: Readonly<Record<string, string>> = {
  create: "создание",
  update: "изменение",
  delete: "удаление",
  login: "вход",
  "login-fail": "неудачный вход (неверный PIN)",
  logout: "выход",
};

/** The shortest void reason the program accepts, in characters. */
export const MIN_VOID_REASON = 5;
