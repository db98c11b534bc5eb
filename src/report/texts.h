// The fixed texts of the protocol workbooks, verbatim as they are printed.
// Formats use %d (decimal integer) and %s (text).
#pragma once

#include <string_view>

namespace report::text {

// Answers of the report routes.
inline constexpr std::string_view kPostOnly = "поддерживается только POST";
inline constexpr std::string_view kBadJSON = "неверный JSON: ";
inline constexpr std::string_view kXLSXType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

inline constexpr std::string_view kGRRMethod = "method: ARM, ANOVA или RANGE";
inline constexpr std::string_view kTolerancePair = "допуск задаётся парой USL+LSL либо не задаётся вовсе";

// Void banner.
inline constexpr std::string_view kVoidPrefix = "⛔ ПРОТОКОЛ АННУЛИРОВАН ";
inline constexpr std::string_view kVoidReason = " · причина: ";
inline constexpr std::string_view kVoidSuffix = " — документ недействителен, использованию не подлежит";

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

// The SPC protocol.
inline constexpr std::string_view kSheetProtocol = "Протокол";
inline constexpr std::string_view kSPCTitle = "ПРОТОКОЛ статистического управления процессом";
inline constexpr std::string_view kSPCParams = "2. Параметры контролируемого признака";
inline constexpr std::string_view kUnit = "Единица:";
inline constexpr std::string_view kNominal = "Номинал:";
inline constexpr std::string_view kLSL = "LSL:";
inline constexpr std::string_view kUSL = "USL:";
inline constexpr std::string_view kChartType = "Тип карты:";
inline constexpr std::string_view kPoints = "Точек:";
inline constexpr std::string_view kSPCCharts = "3. Контрольные карты";
inline constexpr std::string_view kEvents = "События процесса:";
inline constexpr std::string_view kEventsMore = "… ещё %d";
inline constexpr std::string_view kEventAfter = "после т.%d";
inline constexpr std::string_view kEventBefore = "до 1-й точки";
inline constexpr std::string_view kFigures = "4. Расчётные показатели";
inline constexpr std::string_view kBeyond = "Точек вне границ:";
inline constexpr std::string_view kNoLowerLimit = "нет (D3=0)";
inline constexpr std::string_view kSpecialCauses = "Особые причины:";
inline constexpr std::string_view kSPCCapability = "5. Оценка стабильности и воспроизводимости";
inline constexpr std::string_view kProcessStatus = "Статус процесса:";
inline constexpr std::string_view kNormality = "Нормальность (A²*):";
inline constexpr std::string_view kNormalityLine = "%s (порог 0,752) — %s";
inline constexpr std::string_view kNormalNotRejected = "не отклоняется";
inline constexpr std::string_view kNormalRejected = "ОТКЛОНЯЕТСЯ — индексы и ppm условны (§4.12)";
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

}  // namespace report::text
