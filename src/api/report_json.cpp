#include "api/report_json.h"

#include <nlohmann/json.hpp>

#include "api/msa_json.h"
#include "json/decode.h"
#include "util/format.h"

namespace api {

namespace {

constexpr auto kIgnore = json::UnknownMembers::Ignore;

using Callback = std::function<util::Status(const Json&, const std::string&)>;

util::Status DecodeMeta(const Json& v, const std::string& path, report::Meta& m) {
  json::ObjectReader r(v, path);
  r.Field("protocolNo", m.ProtocolNo);
  r.Field("date", m.Date);
  r.Field("operator", m.Operator);
  r.Field("workshop", m.Workshop);
  r.Field("partName", m.PartName);
  r.Field("drawingNo", m.DrawingNo);
  r.Field("batchNo", m.BatchNo);
  r.Field("voidedAt", m.VoidedAt);
  r.Field("voidedBy", m.VoidedBy);
  r.Field("voidReason", m.VoidReason);
  r.Field("auditAnchor", [&m](const Json& a, const std::string& at) {
    json::ObjectReader anchor(a, at);
    anchor.Field("record", m.AnchorRecord);
    anchor.Field("hash16", m.AnchorHash16);
    return anchor.Finish(kIgnore);
  });
  return r.Finish(kIgnore);
}

Callback Meta(report::Meta& m) {
  return [&m](const Json& v, const std::string& path) { return DecodeMeta(v, path, m); };
}

util::Status DecodeTolerances(const Json& v, const std::string& path, compute::Tolerances& t, bool& hasNominal) {
  json::ObjectReader r(v, path);
  r.Field("nominal", t.Nominal);
  r.Field("usl", t.USL);
  r.Field("lsl", t.LSL);
  // A member sent as null is "not set", as /api/compute takes it; an absent one stays 0.
  if (v.is_object()) {
    const auto isNull = [&](const char* name) {
      const auto it = v.find(name);
      return it != v.end() && it->is_null();
    };
    if (isNull("usl")) t.HasUSL = false;
    if (isNull("lsl")) t.HasLSL = false;
    if (isNull("nominal")) hasNominal = false;
  }
  return r.Finish(kIgnore);
}

util::Status DecodeEvents(const Json& v, const std::string& path, std::vector<report::ReportEvent>& out) {
  if (!v.is_array()) return util::Errorf("поле %q: ожидается массив, получено: %s", path, json::TypeName(v));
  out.clear();
  out.reserve(v.size());
  size_t i = 0;
  for (const Json& item : v) {
    report::ReportEvent e;
    json::ObjectReader r(item, path + "[" + std::to_string(i++) + "]");
    r.Field("pointIndex", e.PointIndex);
    r.Field("eventType", e.EventType);
    r.Field("comment", e.Comment);
    r.Field("createdBy", e.CreatedBy);
    if (auto st = r.Finish(kIgnore); !st) return st;
    out.push_back(std::move(e));
  }
  return {};
}

util::Status DecodePeriod(const Json& v, const std::string& path, store::ProtocolSummaryReport& s) {
  json::ObjectReader r(v, path);
  r.Field("from", s.From);
  r.Field("to", s.To);
  return r.Finish(kIgnore);
}

}  // namespace

util::Status Decode(const Json& v, report::Request& out) {
  json::ObjectReader r(v);
  r.Field("meta", Meta(out.Info));
  r.Field("paramName", out.ParamName);
  r.Field("unit", out.Unit);
  r.Field("chartType", out.ChartType);
  r.Field("values", out.Values);
  r.Field("subgroups", out.SubgroupValues);
  r.Field("counts", out.Counts);
  r.Field("sampleSizes", out.SampleSizes);
  r.Field("sampleSize", out.SampleSize);
  r.Field("tolerances", [&](const Json& t, const std::string& path) {
    return DecodeTolerances(t, path, out.Tolerance, out.HasNominal);
  });
  r.Field("distribution", out.Distribution);
  r.Field("chartPng", out.ChartPNG);
  r.Field("histPng", out.HistPNG);
  r.Field("events", [&](const Json& e, const std::string& path) { return DecodeEvents(e, path, out.Events); });
  r.Field("instrument", out.Instrument);
  r.Field("instrumentVerifiedUntil", out.InstrumentVerifiedUntil);
  r.Field("baselineId", out.BaselineID);
  r.Field("decimals", out.Decimals);
  return r.Finish(kIgnore);
}

util::Status Decode(const Json& v, report::GRRRequest& out) {
  json::ObjectReader r(v);
  r.Field("meta", Meta(out.Info));
  r.Field("paramName", out.ParamName);
  r.Field("unit", out.Unit);
  r.Field("instrument", out.Instrument);
  r.Field("instrumentVerifiedUntil", out.InstrumentVerifiedUntil);
  r.Field("operatorNames", out.OperatorNames);
  r.Field("method", out.Method);
  r.Field("data", [&](const Json& d, const std::string& path) { return DecodeStudy(d, path, out.Data); });
  r.Field("a", out.A);
  r.Field("b", out.B);
  r.Field("usl", out.USL);
  r.Field("lsl", out.LSL);
  return r.Finish(kIgnore);
}

util::Status Decode(const Json& v, report::SummaryRequest& out) {
  json::ObjectReader r(v);
  r.Field("meta", Meta(out.Info));
  r.Field("kind", out.Kind);
  r.Field("summary", [&](const Json& s, const std::string& path) { return DecodePeriod(s, path, out.Summary); });
  return r.Finish(kIgnore);
}

}  // namespace api
