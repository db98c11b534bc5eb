// Fixed texts of the learning section.
export const T = {
  heading: "Обучение",
  search: "Поиск темы…",
  notFound: "Ничего не найдено.",
  minutes: (n: number) => `${n} мин`,
  what: "Что это",
  why: "Зачем",
  read: "Как читать",
  seeAlso: "См. также",
  back: "← Все темы",
  open: (screen: string) => `Открыть на экране «${screen}» →`,
  screens: { control: "Контроль", msa: "MSA" },
  chartLoading: "Загрузка графика…",
  badgesCaption: "Статус по Cpk при порогах из «Настроек»:",
} as const;
