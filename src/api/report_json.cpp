#include "api/report_json.h"

#include <nlohmann/json.hpp>

#include "api/msa_json.h"
#include "json/decode.h"
#include "util/format.h"

namespace api {

namespace {

constexpr auto kIgnore = json::UnknownMembers::Ignore;

using Callback = std::function<util::Status(const Json&, const std::string&)>;

util::Status decodeMeta(const Json& v, const std::string& path, report::Meta& m) {
  json::ObjectReader r(v, path);
  r.field("protocolNo", m.ProtocolNo);
  r.field("date", m.Date);
  r.field("operator", m.Operator);
  r.field("workshop", m.Workshop);
  r.field("partName", m.PartName);
  r.field("drawingNo", m.DrawingNo);
  r.field("batchNo", m.BatchNo);
  r.field("voidedAt", m.VoidedAt);
  r.field("voidedBy", m.VoidedBy);
  r.field("voidReason", m.VoidReason);
  return r.finish(kIgnore);
}

Callback meta(report::Meta& m) {
  return [&m](const Json& v, const std::string& path) { return decodeMeta(v, path, m); };
}

util::Status decodeTolerances(const Json& v, const std::string& path, compute::Tolerances& t) {
  json::ObjectReader r(v, path);
  r.field("nominal", t.Nominal);
  r.field("usl", t.USL);
  r.field("lsl", t.LSL);
  return r.finish(kIgnore);
}

util::Status decodeEvents(const Json& v, const std::string& path, std::vector<report::ReportEvent>& out) {
  if (!v.is_array()) return util::errorf("поле %q: ожидается массив, получено: %s", path, json::typeName(v));
  out.clear();
  out.reserve(v.size());
  size_t i = 0;
  for (const Json& item : v) {
    report::ReportEvent e;
    json::ObjectReader r(item, path + "[" + std::to_string(i++) + "]");
    r.field("pointIndex", e.PointIndex);
    r.field("eventType", e.EventType);
    r.field("comment", e.Comment);
    r.field("createdBy", e.CreatedBy);
    if (auto st = r.finish(kIgnore); !st) return st;
    out.push_back(std::move(e));
  }
  return {};
}

util::Status decodePeriod(const Json& v, const std::string& path, store::ProtocolSummaryReport& s) {
  json::ObjectReader r(v, path);
  r.field("from", s.From);
  r.field("to", s.To);
  return r.finish(kIgnore);
}

}  // namespace

util::Status decode(const Json& v, report::Request& out) {
  json::ObjectReader r(v);
  r.field("meta", meta(out.meta));
  r.field("paramName", out.ParamName);
  r.field("unit", out.Unit);
  r.field("chartType", out.ChartType);
  r.field("values", out.Values);
  r.field("subgroups", out.Subgroups);
  r.field("counts", out.Counts);
  r.field("sampleSizes", out.SampleSizes);
  r.field("sampleSize", out.SampleSize);
  r.field("tolerances",
          [&](const Json& t, const std::string& path) { return decodeTolerances(t, path, out.Tolerances); });
  r.field("chartPng", out.ChartPNG);
  r.field("histPng", out.HistPNG);
  r.field("events", [&](const Json& e, const std::string& path) { return decodeEvents(e, path, out.Events); });
  r.field("instrument", out.Instrument);
  r.field("instrumentVerifiedUntil", out.InstrumentVerifiedUntil);
  r.field("decimals", out.Decimals);
  return r.finish(kIgnore);
}

util::Status decode(const Json& v, report::GRRRequest& out) {
  json::ObjectReader r(v);
  r.field("meta", meta(out.meta));
  r.field("paramName", out.ParamName);
  r.field("unit", out.Unit);
  r.field("instrument", out.Instrument);
  r.field("instrumentVerifiedUntil", out.InstrumentVerifiedUntil);
  r.field("operatorNames", out.OperatorNames);
  r.field("method", out.Method);
  r.field("data", [&](const Json& d, const std::string& path) { return decodeStudy(d, path, out.Data); });
  r.field("a", out.A);
  r.field("b", out.B);
  r.field("usl", out.USL);
  r.field("lsl", out.LSL);
  return r.finish(kIgnore);
}

util::Status decode(const Json& v, report::SummaryRequest& out) {
  json::ObjectReader r(v);
  r.field("meta", meta(out.meta));
  r.field("kind", out.Kind);
  r.field("summary", [&](const Json& s, const std::string& path) { return decodePeriod(s, path, out.Summary); });
  return r.finish(kIgnore);
}

}  // namespace api
