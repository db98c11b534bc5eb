// The workspace's fixed texts.
import { formatNumber } from "../../lib/numbers";

export const T = {
  gridHint: "Ctrl+V — вставка из Excel",
  addRow: "+ строка",
  removeRow: "− строка",
  clear: "Очистить",
  notNumber: "Не число",
  rowNo: "№",
  pasted: (k: number) => `Вставлено строк: ${k}`,
  gridFull: "таблица заполнена до предела (500 000 значений), остальное не вставлено",
  rows: (n: number) => `Строк: ${n}`,
  withData: (n: number) => `с данными: ${n}`,
  measurements: "Измерения",

  eventsNotLoaded: "События черновика не загрузились — карта без меток",
  restored: (when: string) => `Черновик восстановлен (${when})`,
  saving: "Сохранение…",
  saved: (hhmm: string) => `Черновик сохранён ${hhmm}`,
  notSaved: (msg: string) => `Черновик НЕ сохранён: ${msg}`,

  oneSided: "Односторонний допуск: расчёт Cp/Cpk по одной границе появится с расширением ядра (ТЗ §4 v2).",
  needFive: (k: number) => `Нужно ≥ 5 значений (ТЗ §8). Введено: ${k}.`,
  partialSubgroups: (rows: number[]) =>
    `Подгруппы заполнены частично и исключены из расчёта: строки ${rows.join(", ")} (ТЗ §12).`,
  needSubgroups: (n: number, k: number) => `Нужно ≥ 2 полных подгрупп по ${n}. Полных: ${k}.`,
  sigmaZero: "σ̂ = 0: все значения равны — индексы пригодности не определены.",
  sigmaTZero: "σ̂_T = 0: Pp/Ppk и ppm не определены (ТЗ §4.12).",
  notNormal: (a2: number) =>
    `Распределение не нормально (A²* = ${formatNumber(a2, 3)} > 0,752): Cp/Cpk/Pp/Ppk и ppm могут быть некорректны (ТЗ §4.12).`,
  computeFailed: (msg: string) => `Ошибка расчёта на сервере: ${msg}`,

  protocol: "Протокол",
  protocolNo: "№ протокола",
  drawNumber: "Сгенерировать номер по шаблону",
  date: "Дата",
  batchNo: "Партия №",
  workshop: "Цех",
  passportLine: (operator: string, product: string, drawingNo: string) =>
    `Контролёр: ${operator} · Изделие: ${product} · Чертёж: ${drawingNo}`,
  pdf: "Экспорт PDF",
  xlsx: "Экспорт XLSX",
  pdfTitle: "Сохранить в журнал и распечатать PDF",
  xlsxTitle: "Сохранить в журнал и скачать XLSX",
  busy: "…",
  eventNotSaved: (msg: string) => `Событие НЕ сохранено: ${msg}`,
  protocolSaved: (no: string) => `Протокол ${no} — в журнале`,
  protocolNotSaved: (msg: string) => `Протокол не сохранён в журнал: ${msg}`,
  numberFailed: (msg: string) => `Номер протокола: ${msg}`,
  printBlocked: "Печать: окно протокола не открылось — разрешите всплывающие окна для программы.",
  printFailed: (msg: string) => `Печать: ${msg}`,
  xlsxFailed: (msg: string) => `Экспорт XLSX: ${msg}`,

  npNeedsSize: "np-карта требует постоянный объём выборки: задайте n > 1 в паспорте характеристики (сейчас n = 1).",
  partialRows: (rows: number[]) => `Строки заполнены частично и исключены: ${rows.join(", ")}.`,
  notCounts: (rows: number[]) => `Объёмы n и счётчики — целые ≥ 0; строки исключены: ${rows.join(", ")}.`,
  needRows: (k: number) => `Нужно ≥ 2 заполненных строк (ТЗ §4.10). Готово: ${k}.`,
} as const;
