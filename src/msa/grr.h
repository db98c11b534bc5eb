// Gauge repeatability and reproducibility: the average-and-range method
// ("ARM"), the analysis of variance ("ANOVA") and the quick range method
// ("RANGE"). Pure functions over read-only tables; safe from any number of
// threads. On error no result is returned.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "msa/sheet.h"
#include "msa/validate.h"
#include "util/error.h"

namespace msa {

// Verdict codes on a %GRR.
using Verdict = std::string;
inline constexpr std::string_view VerdictAcceptable = "acceptable";
inline constexpr std::string_view VerdictConditional = "conditional";
inline constexpr std::string_view VerdictUnacceptable = "unacceptable";

// Configured grading: %GRR < AcceptPct → acceptable, ≤ ConditionalPct →
// conditional, else unacceptable; ndc is met when its floor ≥ MinNDC.
struct VerdictThresholds {
  double AcceptPct = 0;
  double ConditionalPct = 0;
  int MinNDC = 0;
};

// The fixed grading every study starts with (10 / 30 / 5).
inline constexpr VerdictThresholds kFixedThresholds{10, 30, 5};

// The configured thresholds when they make sense (acceptPct > 0,
// conditionalPct > acceptPct, minNdc > 0; minNdc saturated at the largest
// int), otherwise kFixedThresholds whole.
VerdictThresholds ConfiguredThresholds(double acceptPct, double conditionalPct, int64_t minNdc);

// The outcome of "ARM" and "ANOVA". All σ values are standard deviations in
// the measurement unit; percentages are of TV.
struct GRRResult {
  std::string Method;  // "ARM" or "ANOVA"
  double EV = 0;       // repeatability
  double AV = 0;       // reproducibility
  double INT = 0;      // operator-by-part interaction; 0 for ARM and pooled ANOVA
  double GRR = 0;
  double PV = 0;
  double TV = 0;
  double PctEV = 0;
  double PctAV = 0;
  double PctINT = 0;
  double PctGRR = 0;
  double PctPV = 0;
  double NDC = 0;    // 1.41 · PV / GRR; 0 when GRR = 0
  int NDCFloor = 0;  // ⌊NDC⌋, saturated at the largest int
  bool NDCOk = false;
  Verdict VerdictTV;
  std::optional<double> PctGRRTol;  // absent without tolerance
  Verdict VerdictTol;               // empty without tolerance
  // ANOVA mean squares (unpooled); 0 for ARM.
  double MSParts = 0;
  double MSOperators = 0;
  double MSInteraction = 0;
  double MSError = 0;
  bool Pooled = false;
  int DistinctValues = 0;
  std::optional<double> Resolution;  // absent with fewer than 2 distinct values
  std::optional<CollectionSheet> Sheet;

  // Re-grades VerdictTV, NDCOk and (when PctGRRTol is present) VerdictTol
  // with configured thresholds.
  void ApplyThresholds(const VerdictThresholds& t);
};

// The outcome of "RANGE".
struct RangeResult {
  std::string Method;  // "RANGE"
  double RBar = 0;     // mean |A_i − B_i|
  double D2Star = 0;
  double GRR = 0;  // RBar / D2Star
  std::optional<double> PctGRRTol;
  Verdict VerdictTol;  // empty without tolerance

  // Re-grades VerdictTol, only when PctGRRTol is present.
  void ApplyThresholds(const VerdictThresholds& t);
};

// Average-and-range method. Errors: those of BuildSheet, ErrDegenerate (TV =
// 0, before the tolerance is looked at), the tolerance errors of validTol,
// ErrOverflow.
util::Result<GRRResult> ComputeARM(const StudyData& data, const std::optional<Tolerance>& tol);

// Analysis of variance with the pooling rule (interaction pooled into the
// error term when MS_PO ≤ MS_E). Errors as ComputeARM.
util::Result<GRRResult> ComputeANOVA(const StudyData& data, const std::optional<Tolerance>& tol);

// Range method over two series of one measurement per part. Errors:
// ErrRangeDims (fewer than 2 parts or unequal series), ErrRangeD2Gap (11 …
// 15 parts), ErrNotFinite, the tolerance errors of validTol, ErrOverflow.
util::Result<RangeResult> ComputeRange(std::span<const double> a, std::span<const double> b,
                                       const std::optional<Tolerance>& tol);

// Number of different values (exact equality) and the smallest gap between
// neighbouring different values (absent below 2 values).
struct DistinctResolution {
  int Distinct = 0;
  std::optional<double> Resolution;
};
DistinctResolution ResolutionOf(std::span<const double> values);

// Completes a result whose components (EV, AV, INT, GRR, PV, TV) are set:
// percentages, NDC, verdicts with the fixed thresholds, the tolerance share.
// TV = 0 → ErrDegenerate before anything else; then validTol's errors.
util::Status Finish(GRRResult& r, const std::optional<Tolerance>& tol);

// The verdict for a percentage: < accept → acceptable, ≤ conditional →
// conditional, else unacceptable.
Verdict VerdictFor(double pct, double acceptPct, double conditionalPct);

}  // namespace msa
