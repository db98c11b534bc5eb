#include "compute/capability_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "compute/boxcox.h"
#include "compute/capability.h"
#include "compute/errors.h"
#include "compute/fit_ml.h"
#include "compute/goodness.h"
#include "compute/johnson.h"
#include "compute/moments.h"
#include "compute/overall.h"

namespace compute {

namespace {

util::Result<FittedModel> Fit(Model m, std::span<const double> values) {
  switch (m) {
    case Model::Normal:
      return FitNormal(values);
    case Model::Lognormal:
      return FitLognormal(values);
    case Model::Weibull:
      return FitWeibull(values);
    case Model::FoldedNormal:
      return FitFoldedNormal(values);
    case Model::Rayleigh:
      return FitRayleigh(values);
    case Model::BoxCox:
      return FitBoxCox(values);
    case Model::Johnson:
      return FitJohnson(values);
  }
  return ErrUnknownDistribution;
}

bool Finite(const PercentileIndices& r) {
  return std::isfinite(r.X0135) && std::isfinite(r.X50) && std::isfinite(r.X99865) && r.X0135 < r.X99865;
}

// The usual normal figures (as fillOverall gives them) beside the normal
// quantiles.
PercentileIndices NormalIndices(const FittedModel& m, const Tolerances& tol) {
  PercentileIndices r;
  r.X0135 = ModelQuantile(m, kPercentileLow);
  r.X50 = m.Mu;
  r.X99865 = ModelQuantile(m, kPercentileHigh);
  const double s = m.Sigma;
  const Sides sides = ToleranceSides(tol);
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  r.Pp = sides.Both() ? (tol.USL - tol.LSL) / (6 * s) : kNaN;
  r.Ppu = sides.Upper ? (tol.USL - m.Mu) / (3 * s) : kNaN;
  r.Ppl = sides.Lower ? (m.Mu - tol.LSL) / (3 * s) : kNaN;
  r.Ppk = sides.Both() ? CapabilityMin(r.Ppu, r.Ppl) : (sides.Upper ? r.Ppu : r.Ppl);
  const double inf = std::numeric_limits<double>::infinity();
  r.Ppm = sides.Any() ? PpmFromIndices(sides.Upper ? r.Ppu : inf, sides.Lower ? r.Ppl : inf) : kNaN;
  return r;
}

// The model fitted and judged, or the error that stopped it.
util::Result<CapabilityModel> Attempt(Model m, std::span<const double> values, const std::vector<double>& sorted,
                                      const Tolerances& tol) {
  auto f = Fit(m, values);
  if (!f) return f.error();
  CapabilityModel cm;
  cm.Fit = *f;
  cm.Method = m == Model::Normal ? "normal" : "percentile";
  cm.Indices = m == Model::Normal ? NormalIndices(*f, tol) : PercentileCapability(*f, tol);
  if (!Finite(cm.Indices)) return ErrModelNoQuantiles;
  const double a2 = AndersonDarlingA2(sorted, *f);
  const double p = AndersonDarlingP(m, a2, sorted.size());
  if (!std::isfinite(a2) || !std::isfinite(p)) return ErrFitDiverged;
  cm.A2 = a2;
  cm.PValue = p;
  return cm;
}

ModelCandidate CandidateOf(Model m, const util::Result<CapabilityModel>& r) {
  ModelCandidate c;
  c.Kind = m;
  if (r) {
    c.A2 = r->A2;
    c.PValue = r->PValue;
  } else {
    c.Reason = r.error().message();
  }
  return c;
}

// The normal figures when no model could be fitted: A² and p-value absent,
// the indices from the mean and s whatever they are (NaN without values or
// spread).
CapabilityModel UnfittedNormal(std::span<const double> values, const Tolerances& tol) {
  CapabilityModel cm;
  cm.Method = "normal";
  cm.Fit.Kind = Model::Normal;
  cm.Fit.Mu = values.empty() ? std::numeric_limits<double>::quiet_NaN() : detail::Mean(values);
  cm.Fit.Sigma = detail::SampleSD(values, cm.Fit.Mu);
  cm.Indices = NormalIndices(cm.Fit, tol);
  return cm;
}

}  // namespace

bool IsDistribution(std::string_view code) { return code == kDistributionAuto || ModelFromCode(code).has_value(); }

util::Result<CapabilityModelFit> FitCapabilityModel(std::span<const double> values, const Tolerances& tol,
                                                    std::string_view distribution) {
  std::vector<double> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end());
  CapabilityModelFit out;

  if (distribution != kDistributionAuto) {
    const std::optional<Model> m = ModelFromCode(distribution);
    if (!m) return ErrUnknownDistribution;
    auto r = Attempt(*m, values, sorted, tol);
    if (!r) return r.error();
    out.Candidates.push_back(CandidateOf(*m, r));
    out.Model = std::move(*r);
    return out;
  }

  std::optional<CapabilityModel> best;
  for (Model m : kAutoOrder) {
    auto r = Attempt(m, values, sorted, tol);
    out.Candidates.push_back(CandidateOf(m, r));
    if (!r) continue;
    if (*r->PValue >= kAutoMinP) {
      out.Model = std::move(*r);
      out.Choice = ModelChoice::Fitted;
      return out;
    }
    if (!best || *r->PValue > *best->PValue) best = std::move(*r);
  }
  if (best) {
    out.Model = *best;
    out.Choice = ModelChoice::PoorFit;
  } else {
    out.Model = UnfittedNormal(values, tol);
    out.Choice = ModelChoice::NoneFitted;
  }
  return out;
}

}  // namespace compute
