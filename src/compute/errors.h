// The errors of the SPC computation. Callers test them with err.is(ErrX); the
// texts are complete sentences shown to the user unchanged.
#pragma once

#include "util/error.h"
#include "util/joined_text.h"

namespace compute {

// Variable charts (charts.h); ErrTooFewValues also for EWMA and CUSUM.
inline const util::ErrorClass ErrTooFewValues{"compute: нужно не менее 2 значений"};
inline const util::ErrorClass ErrEmptyInput{"compute: пустой ввод"};
inline const util::ErrorClass ErrUnsupportedN{"compute: нет коэффициентов для данного n (поддерживается 2…10)"};
inline const util::ErrorClass ErrUnsupportedNXS{"compute: X̄-S поддерживает объём подгруппы 2…25"};

// Attribute charts (attribute.h).
inline const util::ErrorClass ErrAttrTooFew{"compute: нужно не менее 2 выборок"};
inline const util::ErrorClass ErrAttrNegative{"compute: счётчики должны быть неотрицательными"};
inline const util::ErrorClass ErrAttrSizes{"compute: число выборок и число объёмов должны совпадать, объёмы ≥ 1"};
inline const util::ErrorClass ErrAttrOverCount{"compute: число несоответствующих не может превышать объём выборки"};

// EWMA and CUSUM (ewma_cusum.h).
inline constexpr std::string_view kErrorPrefix = "compute: ";
inline const util::ErrorClass ErrNotFiniteIn{util::JoinedText<kErrorPrefix, util::kNotFiniteInput>::kText};
inline const util::ErrorClass ErrEWMAParams{"compute: EWMA — требуется λ ∈ (0;1], L > 0, σ ≥ 0"};
inline const util::ErrorClass ErrCUSUMParams{"compute: CUSUM — требуется k ≥ 0, h > 0, σ ≥ 0"};

// Run lengths (run_length.h, rule_set_run_lengths.h).
inline const util::ErrorClass ErrARLShift{"compute: ARL — сдвиг должен быть не больше 10σ по модулю"};
inline const util::ErrorClass ErrCUSUMARLParams{"compute: ARL CUSUM — требуется 0 ≤ k ≤ 3 и 0 < h ≤ 10"};
inline const util::ErrorClass ErrEWMAARLParams{"compute: ARL EWMA — требуется 0,05 ≤ λ ≤ 1 и 0 < L ≤ 5"};
inline const util::ErrorClass ErrARLTooLarge{
    "compute: средняя длина серии больше 10⁹ точек — сигналов при таких параметрах практически не бывает"};
inline const util::ErrorClass ErrUnknownRuleSet{"compute: неизвестный набор правил (GOST, NELSON, WE)"};

// The detectors over a request's data (detect.h); the texts name the
// request's members.
inline const util::ErrorClass ErrDetectOneOf{"нужен ровно один из values (n=1) или subgroups (n≥2)"};
inline const util::ErrorClass ErrDetectSingleValue{
    "подгруппа из одного значения — передавайте такие данные через values, а не subgroups"};

// Distribution models of the capability (fit_ml.h, boxcox.h, johnson.h,
// capability_model.h). kMinFitValues and kMinJohnsonValues are the minimums.
inline const util::ErrorClass ErrFitTooFew{"compute: для подбора распределения нужно не менее 8 значений"};
inline const util::ErrorClass ErrJohnsonTooFew{"compute: для распределения Джонсона нужно не менее 20 значений"};
inline const util::ErrorClass ErrFitNoSpread{"compute: все значения равны — распределение не подбирается"};
inline const util::ErrorClass ErrFitNotFinite{
    "compute: распределение не подбирается: значения должны быть конечными числами"};
inline const util::ErrorClass ErrFitNonPositive{
    "compute: логнормальное распределение, распределения Вейбулла и Рэлея и преобразование Бокса–Кокса "
    "применимы только к положительным значениям"};
inline const util::ErrorClass ErrFitNegative{
    "compute: свёрнутое нормальное распределение применимо только к неотрицательным значениям"};
inline const util::ErrorClass ErrFitDiverged{"compute: параметры распределения не удалось оценить (расчёт не сошёлся)"};
inline const util::ErrorClass ErrJohnsonNoFamily{
    "compute: ни одно семейство Джонсона (SU, SB, SL) не охватывает все значения"};
inline const util::ErrorClass ErrModelNoQuantiles{
    "compute: у подобранного распределения нет конечных квантилей 0,135 % и 99,865 %"};
inline const util::ErrorClass ErrUnknownDistribution{
    "compute: неизвестная модель распределения (normal, auto, lognormal, weibull, foldedNormal, rayleigh, boxCox, "
    "johnson)"};

}  // namespace compute
