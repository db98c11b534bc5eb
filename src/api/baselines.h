// The baseline endpoints: fixing the control limits of a characteristic from
// a stable stretch of its data, listing its baselines and retiring one.
//
//   POST /api/characteristics/{id}/baselines   engineers and administrators
//   GET  /api/characteristics/{id}/baselines   any signed-in user
//   POST /api/baselines/{id}/retire            engineers and administrators
//
// The figures are computed by the chart code of every Phase I computation
// (compute/baseline.h); each change is stored with its audit record, reason
// included, in one transaction.
#pragma once

#include <memory>
#include <string_view>

#include "api/routes.h"
#include "http/message.h"
#include "store/store.h"

namespace api {

// Entity of the audit records.
inline constexpr std::string_view kBaselineEntity = "baseline";

// Refusals of the baseline endpoints (422 unless said otherwise).
inline constexpr std::string_view kBaselineReasonText = "укажите причину фиксации границ — не менее 5 символов";
inline constexpr std::string_view kRetireReasonText = "укажите причину снятия фиксации — не менее 5 символов";
inline constexpr std::string_view kExcludedReasonFormat = "точка %d исключена без причины — укажите причину исключения";
inline constexpr std::string_view kBaselineChartTypeFormat =
    "границы фиксируются для карты характеристики (%s), а в запросе карта %s";
inline constexpr std::string_view kBaselineSubgroupFormat =
    "объём подгруппы в данных (%d) не совпадает с объёмом подгруппы характеристики (%d)";
// Where the values of a baseline came from when no protocol is named.
inline constexpr std::string_view kDraftSource = "черновик";

class Baselines : public std::enable_shared_from_this<Baselines> {
 public:
  // The store must outlive the group.
  explicit Baselines(store::Store& s) : store_(s) {}
  // Registers the group's routes; the handlers share ownership of the group.
  void RegisterRoutes(Routes& router);

  // 201 with the new baseline. Refusals: a bad id → 400 "неверный id"; a bad
  // body → 400; a reason shorter than 5 characters, an excluded point
  // without a reason, another chart type than the characteristic's or
  // another subgroup size, an excluded position out of range or repeated,
  // too few points left, the chart refusing the data → 422; no such
  // characteristic → 404; a baseline already in force → 409.
  void Create(http::ResponseWriter& w, http::Request& r);
  // 200 with the characteristic's baselines, newest first; no such
  // characteristic → 404.
  void List(http::ResponseWriter& w, http::Request& r);
  // 200 with the retired baseline. A reason shorter than 5 characters →
  // 422; no such baseline → 404; one already retired → 409.
  void Retire(http::ResponseWriter& w, http::Request& r);

 private:
  store::Store& store_;
};

}  // namespace api
