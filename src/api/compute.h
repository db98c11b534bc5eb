// The chart computation endpoints: /api/compute (one control chart with its
// histogram, capability, rule violations, status and written conclusion) and
// /api/detect (the EWMA and CUSUM detectors over the same kind of data).
//
// Stateless handlers: every request is computed from its body and the
// configuration document read anew through refdata::Load() (thresholds and
// ruleSet); nothing is stored. The chart itself is analysed by
// compute::AnalyseVariableChart / AnalyseAttributeChart, which the protocol
// workbooks share. The JSON forms of the records below are in
// api/compute_json.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/texts.h"
#include "compute/capability_model.h"
#include "compute/types.h"
#include "http/message.h"

namespace api {

// The body of /api/compute. Members a chart type does not use are ignored.
struct ComputeRequest {
  std::string ChartType;                            // "XMR", "XR", "XS", "MER", "P", "NP", "C", "U"
  std::vector<double> Values;                       // "XMR"
  std::vector<std::vector<double>> SubgroupValues;  // "XR", "XS", "MER"
  std::vector<int64_t> Counts;                      // attribute charts
  std::vector<int64_t> SampleSizes;                 // "P", "U"
  int64_t SampleSize = 0;                           // "NP"
  compute::Tolerances Tolerance;                    // variable charts; absent members are 0, null: no such limit
  int64_t Bins = 0;                                 // histogram bins; ≤ 0: automatic
  std::string Distribution;                         // variable charts; empty: "normal"
};

// The answer for a variable chart: the Result with the five capability
// figures optional (absent when infinite or NaN) and the written conclusion
// (left out of the JSON when empty).
struct ComputeResponse {
  std::string ChartType;
  int N = 0;
  std::vector<double> XValues;
  double XBar = 0;
  double UCLX = 0;
  double LCLX = 0;
  std::vector<double> RValues;
  double RBar = 0;
  double UCLR = 0;
  std::optional<double> LCLR;
  std::string RLabel;
  double SigmaHat = 0;
  std::optional<double> Cp;
  std::optional<double> Cpk;
  std::optional<double> Pp;
  std::optional<double> Ppk;
  std::optional<double> PpmExpected;
  compute::NormalityCheck Normality;
  std::string Status;
  std::vector<int> OutOfLimitsX;
  std::vector<int> OutOfLimitsR;
  compute::Histogram Histogram;
  std::vector<compute::RuleHit> RuleHitsX;
  std::vector<compute::RuleHit> RuleHitsR;
  std::string Conclusion;
  // The capability model and every model tried; present when a distribution
  // other than "normal" was asked for.
  std::optional<compute::CapabilityModelFit> Model;
};

// The body of /api/detect: exactly one of values (n = 1) and subgroups
// (n ≥ 2) is given.
struct DetectRequest {
  std::vector<double> Values;
  std::vector<std::vector<double>> SubgroupValues;
  std::optional<double> Target;  // absent: the base chart's centre line
  double Lambda = 0;             // 0: 0.2
  double L = 0;                  // 0: 3
  std::optional<double> K;       // absent: 0.5 (0 may be asked for)
  double H = 0;                  // 0: 5
};

// The answer of /api/detect.
struct DetectResponse {
  std::string Mode;  // base chart: "XMR", "XR" or "XS"
  double Target = 0;
  double SigmaHat = 0;     // σ̂ of the base chart
  double SigmaSeries = 0;  // sigma of the plotted series the detectors used
  compute::EWMAResult Ewma;
  compute::CUSUMResult Cusum;
};

// Fixed texts of the chart endpoints.
inline constexpr std::string_view kMsgPostOnly = text::kPostOnly;
inline constexpr std::string_view kMsgUnknownChartType = "неизвестный chartType (XMR/XR/XS/MER/P/NP/C/U)";
inline constexpr std::string_view kMsgUnknownDistribution =
    "неизвестный distribution (normal/auto/lognormal/weibull/foldedNormal/rayleigh/boxCox/johnson)";

// Copies a Result; Cp, Cpk, Pp, Ppk and PpmExpected become absent when they
// are infinite or NaN. The conclusion stays empty.
ComputeResponse NewComputeResponse(compute::Result result);

// /api/compute. Another method → 405 "поддерживается только POST" (no Allow
// header); a bad body → 400 "неверный JSON: " + the cause; an attribute chart
// ("P", "NP", "C", "U") → 200 {attribute, conclusion}; another chart type
// than "XMR", "XR", "XS", "MER" → 400 kMsgUnknownChartType; a distribution
// other than "", "normal", "auto" or a model code → 400
// kMsgUnknownDistribution; a chart that refuses its input, or a named
// distribution model that cannot be fitted → 422 with its text; else 200
// with the ComputeResponse.
// A figure that cannot be encoded (an overflow) answers 500 through writeJSON.
void ComputeHandler(http::ResponseWriter& w, http::Request& r);

// /api/detect. requirePost and decodeBody (405 with Allow: POST, or 400);
// not exactly one of values/subgroups → 422 compute::ErrDetectOneOf; a first
// subgroup of one value → 422 compute::ErrDetectSingleValue; the base chart (X-MR for
// values, X̄-S for subgroups of 10 or more, else X̄-R) or a detector refusing
// its input → 422 with its text; else 200 with the DetectResponse.
void DetectHandler(http::ResponseWriter& w, http::Request& r);

}  // namespace api
