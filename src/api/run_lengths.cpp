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
  r.Field("kind", out.Kind);
  r.Field("lambda", out.Lambda);
  r.Field("l", out.L);
  r.Field("k", out.K);
  r.Field("h", out.H);
  r.Field("ruleSet", out.RuleSet);
  return r.Finish();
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
  if (!RequirePost(w, r)) return;
  RunLengthsRequest req;
  if (!DecodeBody(w, r, [&](const Json& v) { return Decode(v, req); })) return;

  util::Result<RunLengthsResponse> out = RunLengthsResponse{};
  if (req.Kind == "ewma" && req.Lambda && req.L) {
    out = BothShifts([&](double shift) { return compute::EwmaARL(*req.Lambda, *req.L, shift); });
  } else if (req.Kind == "cusum" && req.K && req.H) {
    out = BothShifts([&](double shift) { return compute::CusumARL(*req.K, *req.H, shift); });
  } else if (req.Kind == "rules") {
    out = FromRuleSet(req.RuleSet);
  } else if (req.Kind == "ewma") {
    WriteError(w, 422, kMsgEwmaNeedsParams);
    return;
  } else if (req.Kind == "cusum") {
    WriteError(w, 422, kMsgCusumNeedsParams);
    return;
  } else {
    WriteError(w, 400, kMsgUnknownRunLengthKind);
    return;
  }
  if (!out) {
    WriteError(w, 422, out.error().message());
    return;
  }
  Json body = Json::object();
  body["arl0"] = out->ARL0;
  body["arl1"] = out->ARL1;
  WriteJSON(w, 200, body);
}

}  // namespace api
