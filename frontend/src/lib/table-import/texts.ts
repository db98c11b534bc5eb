// The fixed texts of reading table files.

const MIB = 1024 * 1024;

export const TT = {
  wrongType: (name: string) => `Файл «${name}»: загружаются только таблицы .csv, .txt и .xlsx.`,
  tooBig: (name: string, bytes: number) =>
    `Файл «${name}» больше 32 МиБ (${(bytes / MIB).toFixed(1).replace(".", ",")} МиБ) и не загружен: разделите его на части.`,
  tooManyValues: (name: string, line: number) =>
    `В файле «${name}» больше 500 000 значений — файл не загружен (чтение остановлено на строке ${line}).`,
  notText: (name: string, line: number, field: number) =>
    `Файл «${name}» не читается как текстовая таблица: строка ${line}, поле ${field} — двоичные данные. Возможно, это не CSV/TXT или файл повреждён.`,
  archive: (name: string) =>
    `Файл «${name}» — не текст, а архив или книга Excel (строка 1, поле 1). Если это книга, сохраните её с расширением .xlsx.`,
  unclosedQuote: (name: string, line: number, field: number) =>
    `Файл «${name}» повреждён: строка ${line}, поле ${field} — кавычка открыта и не закрыта до конца файла.`,
  notXlsx: (name: string) => `Файл «${name}» не читается как книга XLSX (строка 1): файл повреждён или это не XLSX.`,
  oldXls: (name: string) =>
    `Файл «${name}» — книга старого формата XLS: сохраните её в Excel как XLSX или CSV и загрузите снова.`,
  xlsxFailed: (name: string, message: string) => `Книга «${name}» не прочитана: ${message}`,
  empty: (name: string) => `В файле «${name}» нет данных.`,
  readFailed: (name: string, message: string) => `Файл «${name}» не прочитан: ${message}`,
} as const;
