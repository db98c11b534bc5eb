#include "api/baseline_json.h"

#include <nlohmann/json.hpp>

#include "api/compute_json.h"
#include "json/decode.h"
#include "util/format.h"

namespace api {

namespace {

Json optionalNumber(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }
Json optionalText(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

util::Status decodeExcluded(const Json& v, const std::string& path, std::vector<store::ExcludedPoint>& out) {
  if (!v.is_array()) return util::errorf("поле %q: ожидается массив, получено: %s", path, json::typeName(v));
  out.clear();
  size_t i = 0;
  for (const Json& item : v) {
    store::ExcludedPoint p;
    json::ObjectReader r(item, path + "[" + std::to_string(i++) + "]");
    r.field("index", p.Index);
    r.field("reason", p.Reason);
    if (auto st = r.finish(); !st) return st;
    out.push_back(std::move(p));
  }
  return {};
}

}  // namespace

Json encode(const store::Baseline& b) {
  Json j = Json::object();
  j["id"] = b.ID;
  j["createdAt"] = b.CreatedAt;
  j["createdBy"] = b.CreatedBy;
  j["reason"] = b.Reason;
  j["points"] = b.Points;
  j["chartType"] = b.ChartType;
  j["subgroupSize"] = b.SubgroupSize;
  j["cl"] = b.CL;
  j["sigma"] = optionalNumber(b.Sigma);
  j["ucl"] = optionalNumber(b.UCL);
  j["lcl"] = optionalNumber(b.LCL);
  j["clR"] = optionalNumber(b.CLR);
  j["uclR"] = optionalNumber(b.UCLR);
  j["lclR"] = optionalNumber(b.LCLR);
  j["characteristicId"] = b.CharacteristicID;
  Json excluded = Json::array();
  for (const store::ExcludedPoint& p : b.Excluded) excluded.push_back({{"index", p.Index}, {"reason", p.Reason}});
  j["excluded"] = std::move(excluded);
  j["source"] = b.Source;
  j["retiredAt"] = optionalText(b.RetiredAt);
  j["retiredBy"] = optionalText(b.RetiredBy);
  j["retireReason"] = optionalText(b.RetireReason);
  return j;
}

util::Status decode(const Json& v, BaselineRequest& out) {
  json::ObjectReader r(v);
  decodeChartData(r, out.Data);
  r.field("excluded", [&](const Json& e, const std::string& path) { return decodeExcluded(e, path, out.Excluded); });
  r.field("reason", out.Reason);
  r.field("source", out.Source);
  return r.finish();
}

util::Status decode(const Json& v, RetireRequest& out) {
  json::ObjectReader r(v);
  r.field("reason", out.Reason);
  return r.finish();
}

}  // namespace api
