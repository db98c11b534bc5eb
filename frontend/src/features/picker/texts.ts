// Fixed texts of the characteristic picker.
export const T = {
  heading: "Что измеряем?",
  loading: "Загрузка справочника…",
  empty: "Справочник пуст. Инженер заводит изделия и характеристики в разделе «Изделия и характеристики».",
  recents: "Недавние",
  inactive: (name: string) => `Характеристика «${name}» больше не активна — выберите из списка.`,
  products: "Изделие",
  operations: "Операция",
  characteristics: "Характеристика",
  noOperations: "Нет операций",
  noCharacteristics: "Нет характеристик",
  passport: {
    characteristic: "Характеристика",
    unit: "Единица",
    nominal: "Номинал",
    limits: "LSL … USL",
    subgroup: "Подгруппа n",
    chart: "Карта",
    manual: " [РУЧНОЙ]",
    start: "НАЧАТЬ ИЗМЕРЕНИЯ",
    none: "Выберите характеристику — паспорт появится здесь для проверки перед вводом.",
  },
} as const;
