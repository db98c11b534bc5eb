// /api/run-lengths: the average run lengths of a rule set or of the EWMA and
// CUSUM detectors, for the settings and the detection block (the figures of
// compute/run_length.h and compute/rule_set_run_lengths.h). Stateless.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http/message.h"

namespace api {

// The body: the kind and the members it needs ("ewma": lambda and l;
// "cusum": k and h; "rules": ruleSet). Members another kind needs are
// ignored.
struct RunLengthsRequest {
  std::string Kind;
  std::optional<double> Lambda;
  std::optional<double> L;
  std::optional<double> K;
  std::optional<double> H;
  std::string RuleSet;
};

// The answer: the run lengths in points in control and at a shift of one
// sigma of the plotted points.
struct RunLengthsResponse {
  double ARL0 = 0;
  double ARL1 = 0;
};

inline constexpr std::string_view kMsgUnknownRunLengthKind = "неизвестный kind (ewma/cusum/rules)";
inline constexpr std::string_view kMsgEwmaNeedsParams = "для kind ewma нужны lambda и l";
inline constexpr std::string_view kMsgCusumNeedsParams = "для kind cusum нужны k и h";

// POST only (405 with Allow: POST); a bad body → 400 "неверный JSON: " +
// the cause; another kind → 400 kMsgUnknownRunLengthKind; a kind without
// its parameters → 422 with the message above; parameters out of range, a
// rule set other than "GOST", "NELSON", "WE", or a run length too large to
// mean anything → 422 with the computation's text; else 200
// {"arl0": …, "arl1": …}.
void RunLengthsHandler(http::ResponseWriter& w, http::Request& r);

}  // namespace api
