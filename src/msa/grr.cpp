#include "msa/grr.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "msa/anova_sums.h"
#include "msa/coefficients.h"
#include "msa/errors.h"

namespace msa {
namespace {

// The ndc factor is 1.41 as printed in the method, not √2.
constexpr double kNDCFactor = 1.41;
constexpr double kPercent = 100;
// GRR is compared with one sixth of the tolerance width.
constexpr double kTolSpreads = 6;
constexpr int kRangeTableMax = 10;
constexpr int kRangeLargeFrom = 16;

double PctOfTol(double grr, const Tolerance& t) { return kPercent * grr / ((t.USL - t.LSL) / kTolSpreads); }

std::vector<double> Flatten(const StudyData& data) {
  std::vector<double> all;
  for (const auto& part : data) {
    for (const auto& cell : part) all.insert(all.end(), cell.begin(), cell.end());
  }
  return all;
}

// Distinct values, percentages, NDC, verdicts, then the overflow check over
// every real the result reports.
util::Result<GRRResult> Complete(GRRResult r, const StudyData& data, const std::optional<Tolerance>& tol) {
  const DistinctResolution res = ResolutionOf(Flatten(data));
  r.DistinctValues = res.Distinct;
  r.Resolution = res.Resolution;
  if (auto st = Finish(r, tol); !st) return st.error();
  if (auto st = CheckFinite({r.EV, r.AV, r.INT, r.GRR, r.PV, r.TV, r.PctEV, r.PctAV, r.PctINT, r.PctGRR, r.PctPV, r.NDC,
                             r.MSParts, r.MSOperators, r.MSInteraction, r.MSError},
                            {r.PctGRRTol, r.Resolution});
      !st) {
    return st.error();
  }
  return r;
}

}  // namespace

VerdictThresholds ConfiguredThresholds(double acceptPct, double conditionalPct, int64_t minNdc) {
  if (!(acceptPct > 0 && acceptPct < conditionalPct && minNdc > 0)) return kFixedThresholds;
  const int64_t ndc = std::min<int64_t>(minNdc, std::numeric_limits<int>::max());
  return {acceptPct, conditionalPct, static_cast<int>(ndc)};
}

Verdict VerdictFor(double pct, double acceptPct, double conditionalPct) {
  if (pct < acceptPct) return Verdict(VerdictAcceptable);
  if (pct <= conditionalPct) return Verdict(VerdictConditional);
  return Verdict(VerdictUnacceptable);
}

void GRRResult::ApplyThresholds(const VerdictThresholds& t) {
  VerdictTV = VerdictFor(PctGRR, t.AcceptPct, t.ConditionalPct);
  NDCOk = (GRR == 0 && PV > 0) ? true : NDCFloor >= t.MinNDC;
  if (PctGRRTol) VerdictTol = VerdictFor(*PctGRRTol, t.AcceptPct, t.ConditionalPct);
}

void RangeResult::ApplyThresholds(const VerdictThresholds& t) {
  if (PctGRRTol) VerdictTol = VerdictFor(*PctGRRTol, t.AcceptPct, t.ConditionalPct);
}

DistinctResolution ResolutionOf(std::span<const double> values) {
  std::vector<double> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  DistinctResolution out;
  out.Distinct = static_cast<int>(sorted.size());
  for (size_t i = 1; i < sorted.size(); ++i) {
    const double gap = sorted[i] - sorted[i - 1];
    if (!out.Resolution || gap < *out.Resolution) out.Resolution = gap;
  }
  return out;
}

util::Status Finish(GRRResult& r, const std::optional<Tolerance>& tol) {
  if (r.TV == 0) return ErrDegenerate;
  r.PctEV = kPercent * r.EV / r.TV;
  r.PctAV = kPercent * r.AV / r.TV;
  r.PctINT = kPercent * r.INT / r.TV;
  r.PctGRR = kPercent * r.GRR / r.TV;
  r.PctPV = kPercent * r.PV / r.TV;
  r.NDC = 0;
  r.NDCFloor = 0;
  if (r.GRR > 0) {
    r.NDC = kNDCFactor * r.PV / r.GRR;
    // A near-perfect gauge gives an NDC beyond any int; the floor saturates
    // (the NDC itself stays as computed).
    const double fl = std::floor(r.NDC);
    constexpr double kIntMax = std::numeric_limits<int>::max();
    r.NDCFloor = fl < kIntMax ? static_cast<int>(fl) : std::numeric_limits<int>::max();
    r.NDCOk = r.NDCFloor >= kFixedThresholds.MinNDC;
  } else {
    r.NDCOk = r.PV > 0;
  }
  r.VerdictTV = VerdictFor(r.PctGRR, kFixedThresholds.AcceptPct, kFixedThresholds.ConditionalPct);
  r.PctGRRTol.reset();
  r.VerdictTol.clear();
  if (tol) {
    if (auto st = ValidTol(tol); !st) return st;
    r.PctGRRTol = PctOfTol(r.GRR, *tol);
    r.VerdictTol = VerdictFor(*r.PctGRRTol, kFixedThresholds.AcceptPct, kFixedThresholds.ConditionalPct);
  }
  return {};
}

util::Result<GRRResult> ComputeARM(const StudyData& data, const std::optional<Tolerance>& tol) {
  auto sheet = BuildSheet(data);
  if (!sheet) return sheet.error();
  const CollectionSheet& s = *sheet;
  const double pr = static_cast<double>(s.Parts) * s.Trials;

  GRRResult r;
  r.Method = "ARM";
  r.EV = s.RBarBar * s.K1;
  const double xk = s.XDiff * s.K2;
  r.AV = std::sqrt(std::max(0.0, xk * xk - r.EV * r.EV / pr));
  r.GRR = std::sqrt(r.EV * r.EV + r.AV * r.AV);
  r.INT = 0;
  r.PV = s.Rp * s.K3;
  r.TV = std::sqrt(r.PV * r.PV + r.GRR * r.GRR);
  r.Sheet = std::move(*sheet);
  return Complete(std::move(r), data, tol);
}

util::Result<GRRResult> ComputeANOVA(const StudyData& data, const std::optional<Tolerance>& tol) {
  auto d = StudyDims(data);
  if (!d) return d.error();
  auto sheet = BuildSheet(data);
  if (!sheet) return sheet.error();
  const int p = d->Parts;
  const int o = d->Operators;
  const int rr = d->Trials;
  const double P = p, O = o, R = rr;

  // The part, operator and error sums are those of one-way analyses with
  // the parts, the operators and the cells as the groups (anova_sums.h),
  // the sums the verification checks against certified values.
  std::vector<std::vector<double>> byPart(static_cast<size_t>(p)), byOperator(static_cast<size_t>(o)), byCell;
  for (int i = 0; i < p; ++i) {
    for (int j = 0; j < o; ++j) {
      const std::vector<double>& cell = data[i][j];
      byPart[i].insert(byPart[i].end(), cell.begin(), cell.end());
      byOperator[j].insert(byOperator[j].end(), cell.begin(), cell.end());
      byCell.push_back(cell);
    }
  }
  const OneWaySums parts = OneWay(byPart);
  const OneWaySums operators = OneWay(byOperator);
  const OneWaySums cells = OneWay(byCell);
  // All three take their values less the same first value, so their centred
  // means combine directly. The interaction sum r·Σ(cell − part − operator
  // + X̄)² equals r·Σ(cell − X̄)² − SS_P − SS_O for balanced data, but is
  // never negative and free of the cancellation that would leave rounding
  // noise where the interaction is exactly zero.
  const double ssE = cells.Within;
  double ssPO = 0;
  for (int i = 0; i < p; ++i) {
    for (int j = 0; j < o; ++j) {
      const double dev = cells.Centred[static_cast<size_t>(i * o + j)] - parts.Centred[i] - operators.Centred[j] +
                         operators.GrandCentred;
      ssPO += dev * dev;
    }
  }
  ssPO *= R;

  const double dfPO = (P - 1) * (O - 1);
  const double dfE = static_cast<double>(cells.DfWithin);
  const double msP = parts.MSBetween();
  const double msO = operators.MSBetween();
  const double msPO = ssPO / dfPO;
  const double msE = cells.MSWithin();

  GRRResult r;
  r.Method = "ANOVA";
  r.MSParts = msP;
  r.MSOperators = msO;
  r.MSInteraction = std::max(0.0, msPO);
  r.MSError = msE;

  double varRepeat = 0, varOper = 0, varPart = 0, varInt = 0;
  if (msPO <= msE) {
    r.Pooled = true;
    const double msPool = (ssPO + ssE) / (dfPO + dfE);
    varRepeat = msPool;
    varOper = std::max(0.0, (msO - msPool) / (P * R));
    varPart = std::max(0.0, (msP - msPool) / (O * R));
  } else {
    varRepeat = msE;
    varOper = std::max(0.0, (msO - msPO) / (P * R));
    varPart = std::max(0.0, (msP - msPO) / (O * R));
    varInt = (msPO - msE) / R;
  }
  r.EV = std::sqrt(varRepeat);
  r.AV = std::sqrt(varOper);
  r.INT = std::sqrt(varInt);
  r.GRR = std::sqrt(varOper + varRepeat + varInt);
  r.PV = std::sqrt(varPart);
  r.TV = std::sqrt(varPart + varOper + varRepeat + varInt);
  r.Sheet = std::move(*sheet);
  return Complete(std::move(r), data, tol);
}

util::Result<RangeResult> ComputeRange(std::span<const double> a, std::span<const double> b,
                                       const std::optional<Tolerance>& tol) {
  const size_t g = a.size();
  if (g < 2 || b.size() != g) return ErrRangeDims;
  double d2 = d2StarLargeG;
  if (g <= kRangeTableMax) {
    d2 = D2StarM2().at(static_cast<int>(g));
  } else if (g < kRangeLargeFrom) {
    return ErrRangeD2Gap;
  }
  if (!AllFinite(a) || !AllFinite(b)) return ErrNotFinite;

  std::vector<double> diffs(g);
  for (size_t i = 0; i < g; ++i) diffs[i] = std::fabs(a[i] - b[i]);
  RangeResult r;
  r.Method = "RANGE";
  r.RBar = MeanOf(diffs);
  r.D2Star = d2;
  r.GRR = r.RBar / d2;
  if (tol) {
    if (auto st = ValidTol(tol); !st) return st.error();
    r.PctGRRTol = PctOfTol(r.GRR, *tol);
    r.VerdictTol = VerdictFor(*r.PctGRRTol, kFixedThresholds.AcceptPct, kFixedThresholds.ConditionalPct);
  }
  if (auto st = CheckFinite({r.RBar, r.GRR}, {r.PctGRRTol}); !st) return st.error();
  return r;
}

}  // namespace msa
