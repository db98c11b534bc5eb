// Phase II of the chart endpoints: the baseline a request names by
// `baselineId`, found and checked against the request's chart, and its
// figures as the chart computation takes them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "compute/types.h"
#include "store/baseline_records.h"
#include "util/error.h"

namespace api {

// Finds a baseline by id (the store's GetBaseline; ErrNotFound when none).
using BaselineLookup = std::function<util::Result<store::Baseline>(int64_t id)>;

// Texts of the Phase II refusals (the baseline's number, then the figures
// named).
inline constexpr std::string_view kBaselineUnknownFormat = "база границ № %d не найдена";
inline constexpr std::string_view kBaselineRetiredFormat =
    "база границ № %d снята %s (%s) — расчёт по ней невозможен: зафиксируйте новые границы или считайте без базы";
inline constexpr std::string_view kBaselineChartFormat =
    "база границ № %d сделана для карты %s, а расчёт запрошен для карты %s";
inline constexpr std::string_view kBaselineSizeFormat =
    "база границ № %d сделана для объёма подгруппы %d, а в данных объём подгруппы %d";

inline constexpr std::string_view kBaselineNotVariableFormat =
    "база границ № %d сделана для карты %s — детекторы EWMA и CUSUM работают только с измеряемыми величинами";

// Where a protocol's limits came from, as its workbook says it.
inline constexpr std::string_view kLimitsFromData = "границы рассчитаны по этим данным";
inline constexpr std::string_view kLimitsFixedFormat = "границы зафиксированы по базе от %s";

// The phase codes of the answers.
inline constexpr std::string_view kPhaseI = "I";
inline constexpr std::string_view kPhaseII = "II";

// Whether a retired baseline may still be used: the workbook of a Phase II
// protocol is exported again as it was; a new computation is refused.
enum class RetiredBaseline { Refuse, Accept };

// The refusal of a baseline, with its status.
struct PhaseFault {
  int Status = 0;
  std::string Message;
};

// The baseline `id` for a chart of `chartType` (none: any) whose subgroup
// size is `subgroupSize` (none: the data has no one size, as "P", "U", "C").
// Refusals: no lookup or no such baseline → 404 kBaselineUnknownFormat; a
// retired one (unless accepted) → 409 kBaselineRetiredFormat; another chart
// type → 422 kBaselineChartFormat; another subgroup size → 422
// kBaselineSizeFormat; a failing lookup → 500 with its text.
std::optional<PhaseFault> FindBaseline(const BaselineLookup& lookup, int64_t id,
                                       std::optional<std::string_view> chartType, std::optional<int64_t> subgroupSize,
                                       RetiredBaseline retired, store::Baseline& out);

// dd.mm.yyyy of a baseline's creation time (its first ten characters as
// they are when they are no date).
std::string BaselineDay(std::string_view createdAt);

// The baseline's figures as the chart computation fixes them.
compute::FrozenLimits FrozenOf(const store::Baseline& b);

}  // namespace api
