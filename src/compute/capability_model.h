// The distribution model a capability is judged on: one named model fitted
// to the individual values, or the automatic choice among them, with the
// Anderson–Darling fit of every model tried and the percentile indices of
// the chosen one (percentile.h).
//
// The automatic choice ("auto") tries the models in kAutoOrder and takes the
// first whose p-value is at least kAutoMinP. The order runs from the plain
// normal law through the two-parameter laws that describe values bounded
// at zero (runout, flatness, position), then the one-parameter Rayleigh law
// (a special case of Weibull's, so it is only reached when Weibull's fails),
// then the transformations, which fit almost anything and say the least
// about the process. When no model reaches kAutoMinP the best p-value wins
// (ModelChoice::PoorFit); when none can be fitted at all the normal figures
// stand (ModelChoice::NoneFitted).
//
// Pure functions of their arguments.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compute/models.h"
#include "compute/percentile.h"
#include "compute/types.h"
#include "util/error.h"

namespace compute {

inline constexpr std::string_view kDistributionNormal = "normal";
inline constexpr std::string_view kDistributionAuto = "auto";
inline constexpr double kAutoMinP = 0.05;
inline constexpr Model kAutoOrder[] = {Model::Normal,   Model::Lognormal, Model::Weibull, Model::FoldedNormal,
                                       Model::Rayleigh, Model::BoxCox,    Model::Johnson};

// True for "normal", "auto" and every model code (models.h).
bool IsDistribution(std::string_view code);

// One model tried: its fit (A² and p-value) or why it could not be fitted.
struct ModelCandidate {
  Model Kind = Model::Normal;
  std::optional<double> A2;
  std::optional<double> PValue;
  std::string Reason;  // the fit's error text; empty when fitted
};

// The model a capability is judged on. Method "percentile" for a fitted
// non-normal model; "normal" for the normal law, whose indices are the usual
// ones: Pp = (USL − LSL)/6s, PPU = (USL − x̄)/3s, PPL = (x̄ − LSL)/3s, ppm
// from PpmFromIndices, the quantiles x̄ + s·Φ⁻¹(p).
struct CapabilityModel {
  FittedModel Fit;
  std::string_view Method;
  std::optional<double> A2;      // absent when the model could not be fitted
  std::optional<double> PValue;  // absent when the model could not be fitted
  PercentileIndices Indices;
};

enum class ModelChoice { Fitted, PoorFit, NoneFitted };

struct CapabilityModelFit {
  CapabilityModel Model;
  std::vector<ModelCandidate> Candidates;  // in the order tried
  ModelChoice Choice = ModelChoice::Fitted;
};

// The capability model of `distribution` ("auto" or a model code other than
// "normal") for the individual values and the tolerance. A named model that
// cannot be fitted, or whose quantiles are not finite, fails with its error
// (errors.h); "auto" never fails: it skips such models with the reason in
// Candidates. Any other text fails with ErrUnknownDistribution.
util::Result<CapabilityModelFit> FitCapabilityModel(std::span<const double> values, const Tolerances& tol,
                                                    std::string_view distribution);

}  // namespace compute
