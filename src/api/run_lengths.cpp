#include "api/run_lengths.h"

#include <nlohmann/json.hpp>

#include "api/answer.h"
#include "compute/rule_set_run_lengths.h"
#include "compute/run_length.h"
#include "json/decode.h"

namespace api {

namespace {

util::Status Decode(const Json& v, RunLengthsRequest& out) {
  json::ObjectReader r(v);
  r.field("kind", out.Kind);
  r.field("lambda", out.Lambda);
  r.field("l", out.L);
  r.field("k", out.K);
  r.field("h", out.H);
  r.field("ruleSet", out.RuleSet);
  return r.finish();
}

// Both figures of a detector, or the first one's error.
template <class Arl>
util::Result<RunLengthsResponse> BothShifts(Arl arl) {
  auto inControl = arl(0.0);
  if (!inControl) return inControl.error();
  auto shifted = arl(1.0);
  if (!shifted) return shifted.error();
  return RunLengthsResponse{*inControl, *shifted};
}

util::Result<RunLengthsResponse> FromRuleSet(std::string_view set) {
  auto figures = compute::RuleSetRunLengthsOf(set);
  if (!figures) return figures.error();
  return RunLengthsResponse{figures->ARL0, figures->ARL1};
}

}  // namespace

void RunLengthsHandler(http::ResponseWriter& w, http::Request& r) {
  if (!requirePost(w, r)) return;
  RunLengthsRequest req;
  if (!decodeBody(w, r, [&](const Json& v) { return Decode(v, req); })) return;

  util::Result<RunLengthsResponse> out = RunLengthsResponse{};
  if (req.Kind == "ewma" && req.Lambda && req.L) {
    out = BothShifts([&](double shift) { return compute::EwmaARL(*req.Lambda, *req.L, shift); });
  } else if (req.Kind == "cusum" && req.K && req.H) {
    out = BothShifts([&](double shift) { return compute::CusumARL(*req.K, *req.H, shift); });
  } else if (req.Kind == "rules") {
    out = FromRuleSet(req.RuleSet);
  } else if (req.Kind == "ewma") {
    writeError(w, 422, kMsgEwmaNeedsParams);
    return;
  } else if (req.Kind == "cusum") {
    writeError(w, 422, kMsgCusumNeedsParams);
    return;
  } else {
    writeError(w, 400, kMsgUnknownRunLengthKind);
    return;
  }
  if (!out) {
    writeError(w, 422, out.error().message());
    return;
  }
  Json body = Json::object();
  body["arl0"] = out->ARL0;
  body["arl1"] = out->ARL1;
  writeJSON(w, 200, body);
}

}  // namespace api
