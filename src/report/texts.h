// The fixed texts of the protocol workbooks, verbatim as they are printed.
// Formats use %d (decimal integer) and %s (text).
#pragma once

#include <string_view>

namespace report::text {

// The workbook's media type.
inline constexpr std::string_view kXLSXType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// Void banner.
inline constexpr std::string_view kVoidPrefix = "⛔ ПРОТОКОЛ АННУЛИРОВАН ";
inline constexpr std::string_view kVoidReason = " · причина: ";
inline constexpr std::string_view kVoidSuffix = " — документ недействителен, использованию не подлежит";

// The audit chain's head a stored protocol carries.
inline constexpr std::string_view kAuditAnchorFormat = "Журнал аудита: запись № %d · отпечаток %s";

// Shared passport, signature and picture texts.
inline constexpr std::string_view kCompany = "АО «Зельвор»";
inline constexpr std::string_view kPassport = "1. Паспорт документа";
inline constexpr std::string_view kProtocolNo = "№ протокола:";
inline constexpr std::string_view kDate = "Дата:";
inline constexpr std::string_view kController = "Контролёр:";
inline constexpr std::string_view kWorkshop = "Цех:";
inline constexpr std::string_view kPart = "Изделие:";
inline constexpr std::string_view kDrawing = "Чертёж №:";
inline constexpr std::string_view kBatch = "Партия №:";
inline constexpr std::string_view kInstrument = "Средство измерения:";
inline constexpr std::string_view kParameter = "Параметр:";
inline constexpr std::string_view kSignAuthor = "Исследование провёл:";
inline constexpr std::string_view kSignChecker = "Проверил:";
inline constexpr std::string_view kSignBlank = "______________";
inline constexpr std::string_view kVerificationExpired = "⚠ Поверка средства измерения истекла ";
inline constexpr std::string_view kChartInPreview = "(график — в предпросмотре/PDF)";
inline constexpr std::string_view kChartNotPlaced = "(график не встроен: ";
inline constexpr std::string_view kHistNotPlaced = "(гистограмма не встроена: ";

// Why a picture was not placed (the cell text after the prefixes above).
inline constexpr std::string_view kPicNotPNG = "изображение не в формате PNG";
inline constexpr std::string_view kPicTooLarge = "изображение слишком велико";
inline constexpr std::string_view kPicWriter = "программа записи книги не приняла изображение";

// Failures of the workbook itself.
inline constexpr std::string_view kNoTempFolder = "отчёт: не удалось создать временную папку: ";
inline constexpr std::string_view kNoWorkbook = "отчёт: не удалось создать книгу XLSX";
inline constexpr std::string_view kNoSheet = "отчёт: не удалось создать лист ";
inline constexpr std::string_view kNotSaved = "отчёт: не удалось сохранить книгу XLSX, код ошибки записи ";
inline constexpr std::string_view kNotRead = "отчёт: не удалось прочитать готовую книгу XLSX";
inline constexpr std::string_view kCellNotWritten = "отчёт: не удалось записать ячейку ";
// A cell of a workbook holds at most 32,767 characters.
inline constexpr std::string_view kCellTooLong = "текст длиннее 32767 символов";

// The SPC protocol.
inline constexpr std::string_view kSheetProtocol = "Протокол";
inline constexpr std::string_view kSheetValues = "Значения";
inline constexpr std::string_view kValuesNo = "№";
inline constexpr std::string_view kValuesValue = "Значение";
inline constexpr std::string_view kValuesSubgroupNo = "№ подгруппы";
inline constexpr std::string_view kSPCTitle = "ПРОТОКОЛ статистического управления процессом";
inline constexpr std::string_view kSPCParams = "2. Параметры контролируемого признака";
inline constexpr std::string_view kUnit = "Единица:";
inline constexpr std::string_view kNominal = "Номинал:";
inline constexpr std::string_view kLSL = "LSL:";
inline constexpr std::string_view kUSL = "USL:";
inline constexpr std::string_view kChartType = "Тип карты:";
inline constexpr std::string_view kPoints = "Точек:";
inline constexpr std::string_view kLimitsOrigin = "Контрольные границы:";
inline constexpr std::string_view kSPCCharts = "3. Контрольные карты";
inline constexpr std::string_view kEvents = "События процесса:";
inline constexpr std::string_view kEventsMore = "… ещё %d";
inline constexpr std::string_view kEventAfter = "после т.%d";
inline constexpr std::string_view kEventBefore = "до 1-й точки";
inline constexpr std::string_view kFigures = "4. Расчётные показатели";
inline constexpr std::string_view kUpperChart = "Карта %s — положение процесса";
inline constexpr std::string_view kLowerChart = "Карта %s — разброс процесса";
inline constexpr std::string_view kBeyond = "Точек вне границ:";
inline constexpr std::string_view kRuleItem = "%s (%s): т. %s";
inline constexpr std::string_view kPPM = "ppm (ожид.):";
inline constexpr std::string_view kNoLowerLimit = "нет (D3=0)";
inline constexpr std::string_view kSpecialCauses = "Особые причины:";
inline constexpr std::string_view kSPCCapability = "5. Оценка стабильности и воспроизводимости";
inline constexpr std::string_view kProcessStatus = "Статус процесса:";
inline constexpr std::string_view kNormality = "Нормальность (A²*):";
inline constexpr std::string_view kNormalityLine = "%s (порог 0,752) — %s";
inline constexpr std::string_view kNormalNotRejected = "не отклоняется";
inline constexpr std::string_view kNormalRejected = "ОТКЛОНЯЕТСЯ — индексы и ppm условны (§4.12)";
inline constexpr std::string_view kModel = "Модель:";
inline constexpr std::string_view kModelLine = "%s · %s · %s · A² = %s · p = %s";
inline constexpr std::string_view kMethodPercentile = "процентильный метод";
inline constexpr std::string_view kMethodNormal = "нормальный закон (σ)";
inline constexpr std::string_view kNoValue = "—";
inline constexpr std::string_view kConclusion = "6. Заключение";
inline constexpr std::string_view kSignatures = "7. Подписи";

// The attribute protocol.
inline constexpr std::string_view kAttrTitle = "ПРОТОКОЛ контроля по альтернативному признаку";
inline constexpr std::string_view kAttrSubtitle = "АО «Зельвор» · ГОСТ Р 51814.3-2001";
inline constexpr std::string_view kAttrFeature = "2. Контролируемый признак";
inline constexpr std::string_view kAttrSamples = "Выборок:";
inline constexpr std::string_view kAttrSumCounts = "Σ несоответствий:";
inline constexpr std::string_view kAttrSumUnits = "Σ единиц:";
inline constexpr std::string_view kAttrChart = "3. Контрольная карта";
inline constexpr std::string_view kAttrCL = "CL:";
inline constexpr std::string_view kAttrUCL = "UCL:";
inline constexpr std::string_view kAttrUCLStep = "UCL (ступенчатая):";
inline constexpr std::string_view kAttrLCL = "LCL:";
inline constexpr std::string_view kAttrNoLCL = "нет (расчётная < 0)";
inline constexpr std::string_view kAttrLCLPartial = " (у %d точек нет)";
inline constexpr std::string_view kAttrWarning = "Предупреждение:";
inline constexpr std::string_view kAttrCapability = "5. Оценка возможностей процесса";
inline constexpr std::string_view kAttrBasis = "Основание:";
inline constexpr std::string_view kAttrBasisText = "ГОСТ Р 51814.3, табл. 7";
inline constexpr std::string_view kAttrConclusion = "6. Заключение";
inline constexpr std::string_view kAttrSignatures = "7. Подписи";

// The period summary.
inline constexpr std::string_view kSumPeriod = "1. Период и охват";
inline constexpr std::string_view kSumFrom = "Период с:";
inline constexpr std::string_view kSumFromOpen = "с начала журнала";
inline constexpr std::string_view kSumTo = "по:";
inline constexpr std::string_view kSumToOpen = "по последнюю запись";
inline constexpr std::string_view kSumKind = "Тип протоколов:";
inline constexpr std::string_view kSumTotal = "Протоколов в сводке:";
inline constexpr std::string_view kSumVoided = "Аннулировано:";
inline constexpr std::string_view kSumAuthor = "Сводку сформировал:";
inline constexpr std::string_view kSumDate = "Дата формирования:";
inline constexpr std::string_view kSumStatuses = "2. Распределение по статусам (количественные карты)";
inline constexpr std::string_view kSumStatus = "Статус";
inline constexpr std::string_view kSumCount = "Протоколов";
inline constexpr std::string_view kSumShare = "Доля, %";
inline constexpr std::string_view kSumSPC = "Всего протоколов SPC:";
inline constexpr std::string_view kSumProducts = "3. По изделиям";
inline constexpr std::string_view kSumProduct = "Изделие";
inline constexpr std::string_view kSumCritical = "из них критических";
inline constexpr std::string_view kSumNoProducts = "За период действующих протоколов нет.";
inline constexpr std::string_view kSumNoProduct = "(изделие не указано)";
inline constexpr std::string_view kSumVerdicts = "4. Вердикты анализа измерительных систем (Gage R&R)";
inline constexpr std::string_view kSumVerdict = "Вердикт";
inline constexpr std::string_view kSumAcceptable = "ГОДНО";
inline constexpr std::string_view kSumConditional = "УСЛОВНО ПРИГОДНО";
inline constexpr std::string_view kSumUnacceptable = "НЕГОДНО";
inline constexpr std::string_view kSumMSA = "Всего протоколов MSA:";
inline constexpr std::string_view kSumKindMSA = "MSA — анализ измерительных систем";
inline constexpr std::string_view kSumKindSPC = "SPC — контрольные карты процессов";
inline constexpr std::string_view kSumKindAll = "все (SPC и MSA)";
inline constexpr std::string_view kSumSheet = "Сводка";
inline constexpr std::string_view kSumTitle = "СВОДНЫЙ ОТЧЁТ по протоколам за период";
inline constexpr std::string_view kSumSubtitle = "АО «Зельвор» · журнал протоколов (M-LOG)";
inline constexpr std::string_view kSumVoidedSection = "5. Аннулированные протоколы";
inline constexpr std::string_view kSumVoidedCount = "Аннулировано за период:";
inline constexpr std::string_view kSumSignatures = "6. Подписи";
inline constexpr std::string_view kSumVoidNote =
    "Аннулированные протоколы остаются в журнале в исходном виде и печатаются с отметкой об аннулировании; в "
    "разбивки настоящей сводки они не входят.";

// The gauge R&R protocol.
inline constexpr std::string_view kGRRLimitsNote =
    "Границы карты средних очерчивают разброс измерительной системы. В отличие от контрольной карты "
    "процесса, средние по деталям ДОЛЖНЫ выходить за эти границы: вне границ %d из %d — система различает "
    "детали по величине параметра.";
inline constexpr std::string_view kGRRSheet = "Протокол GRR";
inline constexpr std::string_view kGRRMethodARM = "Метод средних и размахов (ГОСТ Р 51814.5, п. 6.2)";
inline constexpr std::string_view kGRRMethodANOVA = "Дисперсионный анализ ANOVA (MSA-4)";
inline constexpr std::string_view kGRRMethodRange = "Метод размахов — быстрая приёмка (MSA-4)";
inline constexpr std::string_view kGRRSchemeRange = "%d деталей × 2 оператора × 1 замер";
inline constexpr std::string_view kGRRScheme = "%d деталей × %d оператора × %d повтора";
inline constexpr std::string_view kGRRNoToleranceRange = "не задан — заключение о пригодности невозможно";
inline constexpr std::string_view kGRRNoTolerance = "не задан — оценка только по TV";
inline constexpr std::string_view kGRRTitle = "ПРОТОКОЛ анализа измерительной системы (Gage R&R)";
inline constexpr std::string_view kGRRSubtitle = "АО «Зельвор» · ГОСТ Р 51814.5-2005 / MSA 4-е изд.";
inline constexpr std::string_view kGRRObject = "2. Объект исследования";
inline constexpr std::string_view kGRRNoInstrument = "— (не привязано к реестру СИ)";
inline constexpr std::string_view kGRRMethodLabel = "Метод:";
inline constexpr std::string_view kGRRSchemeLabel = "Схема:";
inline constexpr std::string_view kGRRTolerance = "Допуск:";
inline constexpr std::string_view kGRRPart = "Деталь";
inline constexpr std::string_view kGRROperatorA = "Оператор A";
inline constexpr std::string_view kGRROperatorB = "Оператор B";
inline constexpr std::string_view kGRROutOfControlCell = "деталь %d / оператор %s";
inline constexpr std::string_view kGRROutOfControl = "Размах превышает UCL_R в ячейках: ";
inline constexpr std::string_view kGRROutOfControlTail = " — повторные измерения этих деталей выполнить заново (MSA-4)";
inline constexpr std::string_view kGRRSheetHead = "Оператор / замер";
inline constexpr std::string_view kGRRPartN = "Деталь %d";
inline constexpr std::string_view kGRRMean = "Среднее";
inline constexpr std::string_view kGRRTrialN = "Замер %d";
inline constexpr std::string_view kGRROpMean = "Среднее X̄";
inline constexpr std::string_view kGRROpRange = "Размах R";
inline constexpr std::string_view kGRRPartMeans = "Среднее по детали X̄p";
inline constexpr std::string_view kGRRPartRanges = "Средний размах по детали R̄";
inline constexpr std::string_view kGRRLegend = "Контролёры: ";
inline constexpr std::string_view kGRRSheetSummary = "Сводка листа сбора:";
inline constexpr std::string_view kGRRXBarBar = "X̿ (общее среднее):";
inline constexpr std::string_view kGRRRBarBar = "R̄̄ (средний размах):";
inline constexpr std::string_view kGRRXDiff = "X̄_DIFF (размах средних операторов):";
inline constexpr std::string_view kGRRRp = "R_p (размах средних по деталям):";
inline constexpr std::string_view kGRRD4Note = "D4 = %s (повторов: %d)";
inline constexpr std::string_view kGRRA2Note = "A₂ = %s (повторов: %d)";
inline constexpr std::string_view kGRRUCLR = "UCL_R = D4 · R̄̄:";
inline constexpr std::string_view kGRRUCLX = "UCL(x) = X̿ + A₂ · R̄̄:";
inline constexpr std::string_view kGRRLCLX = "LCL(x) = X̿ − A₂ · R̄̄:";
inline constexpr std::string_view kGRRComponents = "4. Компоненты изменчивости измерительной системы";
inline constexpr std::string_view kGRRComponent = "Компонент";
inline constexpr std::string_view kGRRPctTV = "% к TV";
inline constexpr std::string_view kGRREV = "Сходимость (EV) · %EV = 100 · EV / TV";
inline constexpr std::string_view kGRRAV = "Воспроизводимость — изменчивость оператора (AV) · %AV = 100 · AV / TV";
inline constexpr std::string_view kGRRINT = "Взаимодействие оператор × деталь (INT) · %INT = 100 · INT / TV";
inline constexpr std::string_view kGRRGRR = "Сходимость и воспроизводимость (GRR) · %GRR = 100 · GRR / TV";
inline constexpr std::string_view kGRRPV = "Изменчивость образца (PV) · %PV = 100 · PV / TV";
inline constexpr std::string_view kGRRTV = "Общая изменчивость (TV) = √(GRR² + PV²)";
inline constexpr std::string_view kGRRMeanSquaresPooled =
    "Средние квадраты (ANOVA, взаимодействие объединено с ошибкой):";
inline constexpr std::string_view kGRRMeanSquares = "Средние квадраты (ANOVA):";
inline constexpr std::string_view kGRRMSParts = "MS детали:";
inline constexpr std::string_view kGRRMSOperators = "MS операторы:";
inline constexpr std::string_view kGRRMSInteraction = "MS взаимод.:";
inline constexpr std::string_view kGRRMSError = "MS ошибка:";
inline constexpr std::string_view kGRRRangeFigures = "4. Расчёт (метод размахов)";
inline constexpr std::string_view kGRRRBar = "Средний размах R̄:";
inline constexpr std::string_view kGRRD2Star = "d₂*:";
inline constexpr std::string_view kGRRRangeGRR = "GRR = R̄/d₂*:";
inline constexpr std::string_view kGRRVerdicts = "5. Заключение о пригодности измерительной системы";
inline constexpr std::string_view kGRRByTV = "%GRR по изменчивости (TV):";
inline constexpr std::string_view kGRRByTolerance = "%GRR по допуску:";
inline constexpr std::string_view kGRRNDC = "ndc (число различимых категорий):";
inline constexpr std::string_view kGRRNDCMet = "критерий ndc ≥ 5 выполнен";
inline constexpr std::string_view kGRRNDCNotMet = "критерий ndc ≥ 5 НЕ выполнен — детали неразличимы системой";
inline constexpr std::string_view kGRRRangeNoTolerance =
    "Допуск не задан — метод размахов оценивается только по допуску.";
inline constexpr std::string_view kGRRCriteriaLabel = "Критерии приёмлемости:";
inline constexpr std::string_view kGRRSheetSection = "3. Результаты измерений — лист сбора данных (MSA-4)";

inline constexpr std::string_view kGRRLimitsTooFew =
    " Вне границ меньше половины деталей — разрешающей способности системы недостаточно для различения "
    "деталей (MSA-4).";
inline constexpr std::string_view kGRRConstants =
    "Константы MSA-4: K₁ = %s (повторов %d) · K₂ = %s (операторов %d) · K₃ = %s (деталей %d) · D4 = %s · "
    "A₂ = %s";
inline constexpr std::string_view kGRRCriteria =
    "< %s %% — годно; %s–%s %% — условно; > %s %% — негодно; ndc ≥ %d (пороги M-REF; база MSA-4 / ГОСТ Р "
    "51814.5)";
inline constexpr std::string_view kGRRVerdictAcceptable = "ГОДНО (< %s %%)";
inline constexpr std::string_view kGRRVerdictConditional = "УСЛОВНО ПРИГОДНО (%s–%s %%)";
inline constexpr std::string_view kGRRVerdictUnacceptable = "НЕГОДНО (> %s %%)";
inline constexpr std::string_view kGRROperator = "Оператор ";
inline constexpr std::string_view kGRRRangeNoNDC =
    "Число различимых категорий (ndc) методом размахов не оценивается — для полной оценки измерительной "
    "системы выполните исследование методом средних и размахов либо ANOVA.";
inline constexpr std::string_view kGRRRangeNoToleranceConclusion =
    "Метод размахов оценивается только по полю допуска, а границы USL/LSL не заданы: заключение о "
    "пригодности измерительной системы по данному исследованию не делается. Укажите границы допуска в "
    "паспорте характеристики и повторите анализ.";

}  // namespace report::text
