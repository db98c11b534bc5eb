#include "api/phase.h"

#include "store/errors.h"
#include "util/format.h"

namespace api {

std::optional<PhaseFault> FindBaseline(const BaselineLookup& lookup, int64_t id,
                                       std::optional<std::string_view> chartType, std::optional<int64_t> subgroupSize,
                                       RetiredBaseline retired, store::Baseline& out) {
  if (!lookup) return PhaseFault{404, util::Format(kBaselineUnknownFormat, id)};
  auto found = lookup(id);
  if (!found) {
    if (found.error().Is(store::ErrNotFound)) return PhaseFault{404, util::Format(kBaselineUnknownFormat, id)};
    return PhaseFault{500, found.error().message()};
  }
  if (found->RetiredAt && retired == RetiredBaseline::Refuse) {
    return PhaseFault{409, util::Format(kBaselineRetiredFormat, id, *found->RetiredAt, found->RetiredBy.value_or(""))};
  }
  if (chartType && found->ChartType != *chartType) {
    return PhaseFault{422, util::Format(kBaselineChartFormat, id, found->ChartType, *chartType)};
  }
  if (subgroupSize && *subgroupSize != found->SubgroupSize) {
    return PhaseFault{422, util::Format(kBaselineSizeFormat, id, found->SubgroupSize, *subgroupSize)};
  }
  out = std::move(*found);
  return std::nullopt;
}

std::string BaselineDay(std::string_view createdAt) {
  const std::string_view day = createdAt.substr(0, 10);
  if (day.size() != 10 || day[4] != '-' || day[7] != '-') return std::string(day);
  return std::string(day.substr(8, 2)) + "." + std::string(day.substr(5, 2)) + "." + std::string(day.substr(0, 4));
}

compute::FrozenLimits FrozenOf(const store::Baseline& b) {
  compute::FrozenLimits f;
  f.ChartType = b.ChartType;
  f.SubgroupSize = static_cast<int>(b.SubgroupSize);
  f.CL = b.CL;
  f.Sigma = b.Sigma;
  f.UCL = b.UCL;
  f.LCL = b.LCL;
  f.CLR = b.CLR;
  f.UCLR = b.UCLR;
  f.LCLR = b.LCLR;
  f.Points = static_cast<int>(b.Points);
  return f;
}

}  // namespace api
