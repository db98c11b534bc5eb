/*
 * Turns baseline records into the JSON the API answers with, and decodes the creation and
 * retirement bodies through json::ObjectReader, which gathers field faults and reports them at
 * Finish. The creation decoder reuses the chart-data decoder of the compute body, then adds the
 * excluded points, the reason and the source.
 */
#include "api/baseline_json.h"

#include <nlohmann/json.hpp>

#include "api/compute_json.h"
#include "json/decode.h"
#include "util/format.h"

namespace api {

namespace {

Json OptionalNumber(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }
Json OptionalText(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

// Clears out and refills it from the array. Each element gets its own path, such as "excluded[2]",
// so a fault names the element. The first faulty element ends the loop, and the points read before
// it stay in out.
util::Status DecodeExcluded(const Json& v, const std::string& path, std::vector<store::ExcludedPoint>& out) {
  if (!v.is_array()) return util::Errorf("поле %q: ожидается массив, получено: %s", path, json::TypeName(v));
  out.clear();
  size_t i = 0;
  for (const Json& item : v) {
    store::ExcludedPoint p;
    json::ObjectReader r(item, path + "[" + std::to_string(i++) + "]");
    r.Field("index", p.Index);
    r.Field("reason", p.Reason);
    if (auto st = r.Finish(); !st) return st;
    out.push_back(std::move(p));
  }
  return {};
}

}  // namespace

// Absent figures and retirement fields are written as null rather than left out, so every answer
// has the same members in the same order (ordered_json keeps the order of insertion).
Json Encode(const store::Baseline& b) {
  Json j = Json::object();
  j["id"] = b.ID;
  j["createdAt"] = b.CreatedAt;
  j["createdBy"] = b.CreatedBy;
  j["reason"] = b.Reason;
  j["points"] = b.Points;
  j["chartType"] = b.ChartType;
  j["subgroupSize"] = b.SubgroupSize;
  j["cl"] = b.CL;
  j["sigma"] = OptionalNumber(b.Sigma);
  j["ucl"] = OptionalNumber(b.UCL);
  j["lcl"] = OptionalNumber(b.LCL);
  j["clR"] = OptionalNumber(b.CLR);
  j["uclR"] = OptionalNumber(b.UCLR);
  j["lclR"] = OptionalNumber(b.LCLR);
  j["characteristicId"] = b.CharacteristicID;
  Json excluded = Json::array();
  for (const store::ExcludedPoint& p : b.Excluded) excluded.push_back({{"index", p.Index}, {"reason", p.Reason}});
  j["excluded"] = std::move(excluded);
  j["source"] = b.Source;
  j["retiredAt"] = OptionalText(b.RetiredAt);
  j["retiredBy"] = OptionalText(b.RetiredBy);
  j["retireReason"] = OptionalText(b.RetireReason);
  return j;
}

util::Status Decode(const Json& v, BaselineRequest& out) {
  json::ObjectReader r(v);
  DecodeChartData(r, out.Data);
  // The excluded points are decoded by the custom reader above, so their faults carry indexed
  // paths.
  r.Field("excluded", [&](const Json& e, const std::string& path) { return DecodeExcluded(e, path, out.Excluded); });
  r.Field("reason", out.Reason);
  r.Field("source", out.Source);
  return r.Finish();
}

util::Status Decode(const Json& v, RetireRequest& out) {
  json::ObjectReader r(v);
  r.Field("reason", out.Reason);
  return r.Finish();
}

}  // namespace api
