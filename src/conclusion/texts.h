// The fixed sentences of the written conclusions, verbatim. Formats use %d
// for a plain decimal integer.
#pragma once

#include <string_view>

namespace conclusion::text {

// Variable charts without a tolerance (callers use it instead of
// ForCapability).
inline constexpr std::string_view kNoTolerance =
    "Границы допуска USL/LSL не заданы, поэтому индекс воспроизводимости Cpk не определён. Оценка "
    "запаса точности процесса по данному параметру не выполняется — контрольная карта показывает "
    "только статистическую управляемость. Для оценки воспроизводимости укажите границы допуска в "
    "паспорте характеристики и повторите расчёт.";

// ForCapability.
inline constexpr std::string_view kCpkUndefined =
    "Индекс воспроизводимости Cpk оценить невозможно: по исходным данным он не рассчитывается "
    "(нулевой разброс значений либо не заданы границы допуска). Вывод о воспроизводимости процесса "
    "по данному параметру не делается. Проверьте исходные данные: разрешение средства измерения, "
    "округление результатов и заданные границы допуска USL/LSL.";
inline constexpr std::string_view kCpkExcellent =
    "Технологический процесс обладает значительным запасом точности. Разброс измеряемых параметров "
    "находится в пределах установленных границ допуска USL/LSL. Риск появления брака по данным "
    "параметрам минимален. Корректирующие действия и оперативное вмешательство в работу "
    "оборудования не требуются. Процесс стабилен, воспроизводим.";
inline constexpr std::string_view kCpkAcceptable =
    "Технологический процесс обладает достаточным запасом точности. Разброс измеряемых параметров "
    "находится в пределах установленных границ допуска USL/LSL. Процесс требует периодического "
    "контроля. Процесс приемлем, воспроизводим.";
inline constexpr std::string_view kCpkWarning =
    "Процесс находится на границе допустимого, воспроизводим. Запас точности оборудования — "
    "небольшой. Процесс требует усиленного контроля. Рекомендуется провести предупредительную "
    "подналадку оборудования до начала следующей партии.";
inline constexpr std::string_view kCpkCritical =
    "Технологический процесс нестабилен. Разброс измеряемых параметров превышает ширину допуска, "
    "что гарантирует появление явного или скрытого брака. Дальнейшее производство в текущих "
    "условиях недопустимо. Требуется остановка линии, проведение комплексного аудита оборудования и "
    "корректировки технологического процесса с последующими повторными измерениями.";

// Capability on a one-sided tolerance (ForOneSided), put before the
// ForCapability text.
inline constexpr std::string_view kOneSidedUpper =
    "Допуск односторонний: задана только верхняя граница USL, поэтому воспроизводимость оценена по "
    "верхней границе (Cpk = Cpu, Ppk = Ppu).";
inline constexpr std::string_view kOneSidedLower =
    "Допуск односторонний: задана только нижняя граница LSL, поэтому воспроизводимость оценена по "
    "нижней границе (Cpk = Cpl, Ppk = Ppl).";

// The distribution model of the capability (ForModel), put before the
// ForCapability text. %s: the model's title, the p-value (3 decimals), Ppk
// (2 decimals).
inline constexpr std::string_view kModelNormalFormat =
    "Распределение значений согласуется с нормальным (критерий Андерсона–Дарлинга: p = %s); индексы "
    "рассчитаны по нормальному закону.";
inline constexpr std::string_view kModelFormat =
    "Распределение значений описано моделью «%s» (критерий Андерсона–Дарлинга: p = %s). Индексы "
    "рассчитаны методом процентилей; Cp и Cpk для ненормального распределения не определяются, "
    "воспроизводимость оценена по Ppk = %s.";
inline constexpr std::string_view kModelPoorFit =
    "Ни одна из моделей распределения не согласуется с данными (p < 0,05): выбрана модель с наибольшим "
    "p, оценка воспроизводимости ориентировочная.";
inline constexpr std::string_view kModelNoneFitted =
    "Подобрать модель распределения не удалось, воспроизводимость оценена по нормальному закону.";

// ForStability.
inline constexpr std::string_view kStable =
    "Признаков особых причин изменчивости не выявлено — процесс статистически управляем.";
inline constexpr std::string_view kUnstableFormat =
    "Выявлены признаки особых причин изменчивости (точек вне границ: %d; срабатываний правил: %d). "
    "До оценки воспроизводимости процесс требуется привести в статистически управляемое состояние: "
    "установить и устранить причины отклонений, затем повторить сбор данных.";

// ForAttribute.
inline constexpr std::string_view kAttrLevelUnknown = "Средний уровень несоответствий рассчитать не удалось. ";
inline constexpr std::string_view kAttrLevel = "Средний уровень несоответствий: ";
inline constexpr std::string_view kAttrBeyondFormat =
    "Обнаружены выборки за контрольными границами (%d) — процесс статистически неуправляем, "
    "требуется анализ причин.";
inline constexpr std::string_view kAttrInControl =
    "Выборок за контрольными границами нет — процесс статистически управляем.";

// ndcSentence.
inline constexpr std::string_view kNdcUnlimited =
    "Погрешность измерения не обнаружена, поэтому число различимых категорий ndc не ограничено — "
    "система уверенно разделяет детали по величине параметра. ";
inline constexpr std::string_view kNdcIs = "Число различимых категорий ndc = ";
inline constexpr std::string_view kNdcSeparates = " — система уверенно разделяет детали по величине параметра. ";

// ForGRR.
inline constexpr std::string_view kGRRUndefined =
    "Оценить пригодность измерительной системы невозможно: показатель %GRR по исходным данным не "
    "рассчитывается. Проверьте полноту результатов исследования (детали, контролёры, повторы) и "
    "повторите анализ.";
inline constexpr std::string_view kGRRAcceptable =
    "Измерительная система пригодна для контроля данного параметра: суммарная погрешность "
    "сходимости и воспроизводимости составляет ";
inline constexpr std::string_view kGRRAcceptableEnd = "Дополнительных мероприятий не требуется.";
inline constexpr std::string_view kGRRConditional = "Измерительная система условно пригодна: %GRR = ";
inline constexpr std::string_view kGRRConditionalEnd =
    ". Применение допускается при отсутствии альтернативы и с учётом значимости характеристики; "
    "рекомендуется снизить погрешность — проверить методику измерения, оснастку и обучение "
    "контролёров.";
inline constexpr std::string_view kGRRUnacceptable =
    "Измерительная система непригодна для контроля данного параметра: %GRR = ";
inline constexpr std::string_view kGRRUnacceptableEnd =
    ". Результаты измерений нельзя использовать для оценки воспроизводимости процесса. Требуется "
    "доработка измерительной системы: пересмотр методики, применение прибора с меньшей ценой "
    "деления, обучение контролёров и повторное исследование.";
inline constexpr std::string_view kGRRNoVerdict = "Вердикт по измерительной системе не определён: %GRR = ";
inline constexpr std::string_view kGRRNoVerdictEnd =
    ". Проверьте настройку порогов приёмлемости (M-REF) и повторите анализ.";
inline constexpr std::string_view kNdcFailed = " Критерий ndc ≥ 5 не выполнен (ndc = ";
inline constexpr std::string_view kNdcFailedEnd =
    "): система не различает детали между собой — измеренная изменчивость обусловлена "
    "преимущественно погрешностью прибора.";

// The two bases of a percentage used by the gauge study.
inline constexpr std::string_view kBaseTotalVariation = "по полной изменчивости (TV)";
inline constexpr std::string_view kBaseTolerance = "по полю допуска";

}  // namespace conclusion::text
