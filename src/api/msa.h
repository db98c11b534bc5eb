// The measurement system analysis endpoints: /api/msa/grr (gauge R&R by
// "ARM", "ANOVA" or "RANGE"), /api/msa/bias, /api/msa/linearity,
// /api/msa/type1 and /api/msa/stability.
//
// Stateless handlers, POST only (405 with Allow: POST), bodies read strictly
// (400 "неверный JSON: " + the cause). Gauge R&R reads the configured `grr`
// thresholds and stability the configured `ruleSet` anew for every request
// (refdata::Load()); nothing is stored. A study that refuses its input is
// answered 422 with its text. The JSON forms are in api/msa_json.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/compute.h"
#include "api/texts.h"
#include "http/message.h"
#include "msa/bias.h"
#include "msa/grr.h"
#include "msa/linearity.h"
#include "msa/sheet.h"
#include "msa/stability.h"
#include "msa/type1.h"
#include "msa/validate.h"

namespace api {

// The body of /api/msa/grr.
struct MSARequest {
  std::string Method;         // "ARM", "ANOVA" or "RANGE"
  msa::StudyData Data;        // [part][operator][trial], "ARM" and "ANOVA"
  std::vector<double> A;      // "RANGE": each part once by the first operator
  std::vector<double> B;      // "RANGE": the same parts by the second operator
  std::optional<double> Usl;  // tolerance: both or neither
  std::optional<double> Lsl;
  std::vector<std::string> OperatorNames;  // echoed, not computed with
};

// The answer for "ARM" and "ANOVA": the study plus the echoed names (left
// out when empty) and the conclusion (left out when empty).
struct GRRResponse {
  msa::GRRResult Result;
  std::vector<std::string> OperatorNames;
  std::string Conclusion;
};

// The answer for "RANGE": the study plus the echoed names (left out when
// empty); no conclusion.
struct RangeResponse {
  msa::RangeResult Result;
  std::vector<std::string> OperatorNames;
};

struct BiasRequest {
  std::vector<double> Values;
  double Reference = 0;  // 0 when absent
  std::optional<double> Usl;
  std::optional<double> Lsl;
};

struct LinearityRequest {
  std::vector<msa::LinearityPart> Parts;
};

struct Type1Request {
  std::vector<double> Values;
  double Reference = 0;
  std::optional<double> Usl;  // required by the study
  std::optional<double> Lsl;
  double K = 0;  // ≤ 0: 0.2
  double L = 0;  // ≤ 0: 6
};

struct StabilityRequest {
  std::vector<std::vector<double>> Groups;
  std::optional<double> Reference;
};

// The answer of /api/msa/stability: the study with its chart as a
// ComputeResponse (capability figures null, status empty, no conclusion).
struct StabilityResponse {
  ComputeResponse Chart;
  int GroupCount = 0;
  int TrialsPerGroup = 0;
  std::optional<double> Reference;  // left out when absent
  bool SchemeOk = false;
  bool Stable = false;
  std::vector<msa::StabilitySignal> Signals;
};

// Fixed texts of the MSA endpoints.
inline constexpr std::string_view kMsgGRRNeedsData = "для ARM/ANOVA требуется data: [деталь][оператор][повтор]";
inline constexpr std::string_view kMsgTolerancePair = text::kTolerancePair;
inline constexpr std::string_view kMsgUnknownMethod = text::kGRRMethod;
inline constexpr std::string_view kMsgType1NeedsTolerance = "для исследования типа 1 допуск (USL+LSL) обязателен";

// The configured gauge thresholds when 0 < acceptPct < conditionalPct and
// minNdc > 0; otherwise the fixed 10 / 30 / 5.
msa::VerdictThresholds GrrThresholds();

// The conclusion of an "ARM" or "ANOVA" study: the %GRR-of-TV text, joined,
// when the study has a %GRR of the tolerance, with the tolerance text.
std::string GrrConclusion(const msa::GRRResult& result);

// A tolerance from an optional pair: both → the tolerance; neither → none;
// one alone → answers 422 kMsgTolerancePair and ok is false (the handler
// stops).
struct TolFromPair {
  std::optional<msa::Tolerance> Tol;
  bool Ok = false;
};
TolFromPair ToleranceFromPair(http::ResponseWriter& w, const std::optional<double>& usl,
                              const std::optional<double>& lsl);

// /api/msa/grr. After the body: "ARM"/"ANOVA" without data → 422
// kMsgGRRNeedsData; a lone usl or lsl → 422 kMsgTolerancePair; another method
// → 400 kMsgUnknownMethod; a study error → 422 its text; else 200 with the
// GRRResponse (re-graded with grrThresholds()) or the RangeResponse.
void MSAHandler(http::ResponseWriter& w, http::Request& r);
// /api/msa/bias: a lone usl or lsl → 422 kMsgTolerancePair; then the study.
void BiasHandler(http::ResponseWriter& w, http::Request& r);
// /api/msa/linearity.
void LinearityHandler(http::ResponseWriter& w, http::Request& r);
// /api/msa/type1: usl or lsl missing → 422 kMsgType1NeedsTolerance.
void Type1Handler(http::ResponseWriter& w, http::Request& r);
// /api/msa/stability, under the configured rule set.
void StabilityHandler(http::ResponseWriter& w, http::Request& r);

}  // namespace api
