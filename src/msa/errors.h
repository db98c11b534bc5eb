// The error values of the measurement system studies. Every study refuses
// its input with exactly one of these; the texts are shown to the user as
// they stand. Chart errors of the stability study pass through unchanged
// (they belong to the compute module).
#pragma once

#include "util/error.h"
#include "util/joined_text.h"

namespace msa {

// Gauge R&R (ARM, ANOVA, RANGE).
inline const util::ErrorClass ErrDims{"msa: поддерживается 2…10 деталей, 2…3 оператора, 2…3 повтора"};
inline const util::ErrorClass ErrRagged{"msa: матрица измерений должна быть прямоугольной (p×o×r)"};
inline const util::ErrorClass ErrDegenerate{
    "msa: нулевая полная изменчивость (все значения равны) — исследование неинформативно"};
inline const util::ErrorClass ErrTolerance{"msa: USL должен быть строго больше LSL"};
inline const util::ErrorClass ErrRangeDims{"msa: метод размахов — два ряда одинаковой длины (2…10 деталей или >15)"};
inline const util::ErrorClass ErrRangeD2Gap{"msa: d2* для 11…15 деталей не табулирован контрактом — используйте 2…10"};

// Bias, linearity, type-1 and stability studies.
inline const util::ErrorClass ErrBiasN{"msa: для оценки смещения нужно ≥ 2 измерений эталона"};
inline const util::ErrorClass ErrType1N{"msa: для исследования типа 1 нужно ≥ 2 измерений эталона"};
inline const util::ErrorClass ErrLinParts{"msa: линейность — нужно ≥ 2 различных эталона и N ≥ 3 измерений"};
inline const util::ErrorClass ErrLinEmpty{"msa: у каждого эталона должно быть ≥ 1 измерение"};
inline const util::ErrorClass ErrStabilityDims{
    "msa: стабильность — не менее 2 групп измерений эталона равного объёма 1…10"};

// Shared by every study.
inline constexpr std::string_view kErrorPrefix = "msa: ";
inline const util::ErrorClass ErrNotFinite{util::JoinedText<kErrorPrefix, util::kNotFiniteInput>::kText};
inline const util::ErrorClass ErrOverflow{
    "msa: переполнение при расчёте — значения выходят за пределы представимых чисел"};

}  // namespace msa
