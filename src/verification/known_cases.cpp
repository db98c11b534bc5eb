// Known answers beyond the StRD: the published gauge R&R reference study,
// a textbook X̄–R and p chart, and the capability known answers (exact model
// quantiles, the one-sided textbook case, Box–Cox and Johnson). Each figure
// is compared to the digits it was printed with.
#include <algorithm>
#include <cmath>
#include <functional>

#include "compute/attribute.h"
#include "compute/boxcox.h"
#include "compute/charts.h"
#include "compute/johnson.h"
#include "compute/models.h"
#include "compute/normal_dist.h"
#include "compute/percentile.h"
#include "msa/grr.h"
#include "util/format.h"
#include "verification/cases.h"

namespace verification {

namespace {

constexpr std::string_view kGrr = "Gauge R&R: эталонное исследование (MSA-4)";
constexpr std::string_view kXR = "Карта X̄–R: поршневые кольца (учебный пример)";
constexpr std::string_view kP = "Карта p: банки сока (учебный пример)";
constexpr std::string_view kCapability = "Пригодность: известные ответы";

template <class T>
using Source = std::function<util::Result<T>()>;

// A case whose figure is taken from one computed result.
template <class T>
Case Figure(std::string_view group, std::string name, std::string quantity, std::string certified, Source<T> source,
            std::function<double(const T&)> pick, Requirement req) {
  return {std::string(group),
          std::move(name),
          std::move(quantity),
          std::move(certified),
          [source, pick]() -> util::Result<double> {
            auto r = source();
            if (!r) return r.error();
            return pick(*r);
          },
          req,
          ""};
}

// The reference study of the gauge methodology: 10 parts, appraisers A, B,
// C, 3 trials, [part][appraiser][trial].
msa::StudyData ReferenceStudy() {
  static const double kRows[3][3][10] = {
      {{0.29, -0.56, 1.34, 0.47, -0.80, 0.02, 0.59, -0.31, 2.26, -1.36},
       {0.41, -0.68, 1.17, 0.50, -0.92, -0.11, 0.75, -0.20, 1.99, -1.25},
       {0.64, -0.58, 1.27, 0.64, -0.84, -0.21, 0.66, -0.17, 2.01, -1.31}},
      {{0.08, -0.47, 1.19, 0.01, -0.56, -0.20, 0.47, -0.63, 1.80, -1.68},
       {0.25, -1.22, 0.94, 1.03, -1.20, 0.22, 0.55, 0.08, 2.12, -1.62},
       {0.07, -0.68, 1.34, 0.20, -1.28, 0.06, 0.83, -0.34, 2.19, -1.50}},
      {{0.04, -1.38, 0.88, 0.14, -1.46, -0.29, 0.02, -0.46, 1.77, -1.49},
       {-0.11, -1.13, 1.09, 0.20, -1.07, -0.67, 0.01, -0.56, 1.45, -1.77},
       {-0.15, -0.96, 0.67, 0.11, -1.45, -0.49, 0.21, -0.49, 1.87, -2.16}},
  };
  msa::StudyData d(10, std::vector<std::vector<double>>(3, std::vector<double>(3)));
  for (int op = 0; op < 3; ++op) {
    for (int t = 0; t < 3; ++t) {
      for (int part = 0; part < 10; ++part) d[part][op][t] = kRows[op][t][part];
    }
  }
  return d;
}

void AddGrr(std::vector<Case>& out) {
  const Source<msa::GRRResult> arm = [] { return msa::ComputeARM(ReferenceStudy(), std::nullopt); };
  const Source<msa::GRRResult> anova = [] { return msa::ComputeANOVA(ReferenceStudy(), std::nullopt); };
  using R = msa::GRRResult;
  out.push_back(Figure<R>(
      kGrr, "ARM", "R̿", "0.3417", arm, [](const R& r) { return r.Sheet->RBarBar; }, kDigitsGiven));
  // The printed X̄diff (0,4446) is the difference of the rounded averages
  // below, so the averages are what is compared.
  out.push_back(Figure<R>(
      kGrr, "ARM", "среднее оператора A", "0.1903", arm, [](const R& r) { return r.Sheet->Ops[0].Mean; },
      kDigitsGiven));
  out.push_back(Figure<R>(
      kGrr, "ARM", "среднее оператора B", "0.0683", arm, [](const R& r) { return r.Sheet->Ops[1].Mean; },
      kDigitsGiven));
  out.push_back(Figure<R>(
      kGrr, "ARM", "среднее оператора C", "-0.2543", arm, [](const R& r) { return r.Sheet->Ops[2].Mean; },
      kDigitsGiven));
  out.push_back(Figure<R>(
      kGrr, "ARM", "Rp", "3.511", arm, [](const R& r) { return r.Sheet->Rp; }, kDigitsGiven));
  out.push_back(Figure<R>(
      kGrr, "ARM", "%GRR", "26.68", arm, [](const R& r) { return r.PctGRR; }, kDigitsGiven));
  out.push_back(Figure<R>(
      kGrr, "ARM", "ndc", "5", arm, [](const R& r) { return double(r.NDCFloor); }, kExact));
  // The printed ANOVA table's sums of squares: MS times the degrees of freedom.
  out.push_back(Figure<R>(
      kGrr, "ANOVA", "SS детали", "88.3619", anova, [](const R& r) { return r.MSParts * 9; }, kDigitsGiven));
  out.push_back(Figure<R>(
      kGrr, "ANOVA", "SS операторы", "3.1673", anova, [](const R& r) { return r.MSOperators * 2; }, kDigitsGiven));
  out.push_back(Figure<R>(
      kGrr, "ANOVA", "SS взаимодействие", "0.3590", anova, [](const R& r) { return r.MSInteraction * 18; },
      kDigitsGiven));
  out.push_back(Figure<R>(
      kGrr, "ANOVA", "SS оборудование", "2.7589", anova, [](const R& r) { return r.MSError * 60; }, kDigitsGiven));
}

// Inside diameters of forged piston rings, mm: 25 samples of 5.
const compute::Subgroups& PistonRings() {
  static const compute::Subgroups kRings = {
      {74.030, 74.002, 74.019, 73.992, 74.008}, {73.995, 73.992, 74.001, 74.011, 74.004},
      {73.988, 74.024, 74.021, 74.005, 74.002}, {74.002, 73.996, 73.993, 74.015, 74.009},
      {73.992, 74.007, 74.015, 73.989, 74.014}, {74.009, 73.994, 73.997, 73.985, 73.993},
      {73.995, 74.006, 73.994, 74.000, 74.005}, {73.985, 74.003, 73.993, 74.015, 73.988},
      {74.008, 73.995, 74.009, 74.005, 74.004}, {73.998, 74.000, 73.990, 74.007, 73.995},
      {73.994, 73.998, 73.994, 73.995, 73.990}, {74.004, 74.000, 74.007, 74.000, 73.996},
      {73.983, 74.002, 73.998, 73.997, 74.012}, {74.006, 73.967, 73.994, 74.000, 73.984},
      {74.012, 74.014, 73.998, 73.999, 74.007}, {74.000, 73.984, 74.005, 73.998, 73.996},
      {73.994, 74.012, 73.986, 74.005, 74.007}, {74.006, 74.010, 74.018, 74.003, 74.000},
      {73.984, 74.002, 74.003, 74.005, 73.997}, {74.000, 74.010, 74.013, 74.020, 74.003},
      {73.988, 74.001, 74.009, 74.005, 73.996}, {74.004, 73.999, 73.990, 74.006, 74.009},
      {74.010, 73.989, 73.990, 74.009, 74.014}, {74.015, 74.008, 73.993, 74.000, 74.010},
      {73.982, 73.984, 73.995, 74.017, 74.013},
  };
  return kRings;
}

void AddXR(std::vector<Case>& out) {
  const Source<compute::Result> xr = [] { return compute::ComputeXR(PistonRings(), {74, 74.05, 73.95}); };
  using R = compute::Result;
  out.push_back(Figure<R>(
      kXR, "X̄–R", "число подгрупп", "25", xr, [](const R& r) { return double(r.XValues.size()); }, kExact));
  out.push_back(Figure<R>(
      kXR, "X̄–R", "x̿", "74.001", xr, [](const R& r) { return r.XBar; }, kDigitsGiven));
  out.push_back(Figure<R>(
      kXR, "X̄–R", "R̄", "0.023", xr, [](const R& r) { return r.RBar; }, kDigitsGiven));
  out.push_back(Figure<R>(
      kXR, "X̄–R", "UCL x̄", "74.014", xr, [](const R& r) { return r.UCLX; }, kDigitsGiven));
  out.push_back(Figure<R>(
      kXR, "X̄–R", "LCL x̄", "73.988", xr, [](const R& r) { return r.LCLX; }, kDigitsGiven));
}

void AddP(std::vector<Case>& out) {
  // 30 samples of 50 cans.
  const Source<compute::AttributeResult> p = [] {
    static const std::vector<std::int64_t> kDefects = {12, 15, 8, 10, 4,  7,  16, 9,  14, 10, 5,  6, 17, 12, 22,
                                                       8,  10, 5, 13, 11, 20, 18, 24, 15, 9,  12, 7, 13, 9,  6};
    return compute::ComputeP(kDefects, std::vector<std::int64_t>(30, 50));
  };
  using R = compute::AttributeResult;
  out.push_back(Figure<R>(
      kP, "p", "p̄", "0.2313", p, [](const R& r) { return r.CL; }, kDigitsGiven));
  out.push_back(Figure<R>(
      kP, "p", "UCL", "0.4102", p, [](const R& r) { return r.UCL[0]; }, kDigitsGiven));
  out.push_back(Figure<R>(
      kP, "p", "LCL", "0.0524", p, [](const R& r) { return r.LCL[0].value_or(NAN); }, kDigitsGiven));
  out.push_back(Figure<R>(
      kP, "p", "точек за границами (15 и 23)", "2", p, [](const R& r) { return double(r.OutOfLimits.size()); },
      kExact));
}

compute::FittedModel MakeModel(compute::Model kind, double a, double b) {
  compute::FittedModel m;
  m.Kind = kind;
  if (kind == compute::Model::Weibull) {
    m.Shape = a;
    m.Scale = b;
  } else {
    m.Mu = a;
    m.Sigma = b;
  }
  return m;
}

void AddPercentile(std::vector<Case>& out, std::string name, compute::FittedModel m, compute::Tolerances tol,
                   std::initializer_list<std::pair<std::string_view, std::string>> figures) {
  using R = compute::PercentileIndices;
  const Source<R> source = [m, tol]() -> util::Result<R> { return compute::PercentileCapability(m, tol); };
  for (const auto& [quantity, certified] : figures) {
    std::function<double(const R&)> pick;
    if (quantity == "X0,135") pick = [](const R& r) { return r.X0135; };
    if (quantity == "X50") pick = [](const R& r) { return r.X50; };
    if (quantity == "X99,865") pick = [](const R& r) { return r.X99865; };
    if (quantity == "PpU") pick = [](const R& r) { return r.Ppu; };
    if (quantity == "PpL") pick = [](const R& r) { return r.Ppl; };
    out.push_back(Figure<R>(kCapability, name, std::string(quantity), certified, source, pick, kDigitsGiven));
  }
}

// A sorted sample whose Hazen quantiles at Φ(±z), Φ(±3z) are exactly the
// model's: the two order statistics around each of those positions hold the
// model's quantile, the others the model's quantiles at (i − 0.5)/n.
std::vector<double> ExactQuantileSample(const compute::FittedModel& m, double z, int n) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = compute::ModelQuantile(m, (i + 0.5) / n);
  for (double k : {-3.0, -1.0, 1.0, 3.0}) {
    const double q = compute::NormalCdf(k * z);
    const size_t at = static_cast<size_t>(std::floor(n * q + 0.5)) - 1;
    v[at] = v[at + 1] = compute::ModelQuantile(m, q);
  }
  return v;
}

void AddJohnson(std::vector<Case>& out, compute::JohnsonFamily family, double gamma, double delta, double xi,
                double lambda, std::initializer_list<std::string> certified) {
  compute::FittedModel want;
  want.Kind = compute::Model::Johnson;
  want.Family = family;
  want.Gamma = gamma;
  want.Delta = delta;
  want.Xi = xi;
  want.Lambda = lambda;
  using R = compute::FittedModel;
  const Source<R> fit = [want]() -> util::Result<R> {
    auto got = compute::FitJohnsonAt(ExactQuantileSample(want, 0.5, 400), 0.5);
    if (!got) return got.error();
    if (got->Family != want.Family)
      return util::Error(util::Format("семейство %s вместо %s", compute::JohnsonFamilyCode(got->Family),
                                      compute::JohnsonFamilyCode(want.Family)));
    return got;
  };
  const std::string name = "Johnson " + std::string(compute::JohnsonFamilyCode(family));
  const std::function<double(const R&)> picks[] = {[](const R& r) { return r.Gamma; },
                                                   [](const R& r) { return r.Delta; }, [](const R& r) { return r.Xi; },
                                                   [](const R& r) { return r.Lambda; }};
  const char* const names[] = {"γ", "δ", "ξ", "λ"};
  size_t i = 0;
  for (const std::string& c : certified) {
    out.push_back(Figure<R>(kCapability, name, names[i], c, fit, picks[i], Within(1e-8)));
    ++i;
  }
}

void AddCapability(std::vector<Case>& out) {
  using compute::Model;
  const auto upper = [](double usl) { return compute::Tolerances{0, usl, 0, true, false}; };
  AddPercentile(out, "логнормальное μ 0, σ 0,5; ВГД 6", MakeModel(Model::Lognormal, 0, 0.5), upper(6),
                {{"X0,135", "0.223133"}, {"X50", "1.00000"}, {"X99,865", "4.48164"}, {"PpU", "1.43611"}});
  AddPercentile(out, "Вейбулл k 2, λ 1; ВГД 3", MakeModel(Model::Weibull, 2, 1), upper(3),
                {{"X0,135", "0.0367548"}, {"X50", "0.832555"}, {"X99,865", "2.57054"}, {"PpU", "1.24711"}});
  AddPercentile(out, "полунормальное σ 1; ВГД 4", MakeModel(Model::FoldedNormal, 0, 1), upper(4), {{"PpU", "1.3141"}});
  AddPercentile(out, "Рэлей σ 0,01; ВГД 0,05", MakeModel(Model::Rayleigh, 0, 0.01), upper(0.05), {{"PpU", "1.55524"}});
  AddPercentile(out, "нормальное (10; 0,1); 9,7 … 10,4", MakeModel(Model::Normal, 10, 0.1), {10, 10.4, 9.7, true, true},
                {{"PpU", "1.3333"}, {"PpL", "1.0000"}});

  // One-sided normal: x̄ 0,0025, σ̂ = MR̄/1,128 0,15, ВГД 0,5 only.
  using R = compute::Result;
  const Source<R> oneSided = [] {
    std::vector<double> v;
    for (int i = 0; i < 20; ++i) v.push_back(0.0025 + (i % 2 == 0 ? 0.0846 : -0.0846));
    return compute::ComputeXMR(v, {0, 0.5, 0, true, false});
  };
  out.push_back(Figure<R>(
      kCapability, "нормальное, одна граница ВГД 0,5", "Cpu", "1.106", oneSided, [](const R& r) { return r.Cpk; },
      kDigitsGiven));

  // Box–Cox: exp(Φ⁻¹((i − 0,5)/20)), i = 1 … 20, is exactly lognormal: λ̂ = 0.
  using F = compute::FittedModel;
  const Source<F> boxCox = [] {
    std::vector<double> v;
    for (int i = 1; i <= 20; ++i) v.push_back(std::exp(compute::NormalQuantile((i - 0.5) / 20)));
    return compute::FitBoxCox(v);
  };
  out.push_back(Figure<F>(
      kCapability, "Box–Cox, логнормальная выборка", "λ", "0", boxCox, [](const F& f) { return f.Lambda; },
      Within(1e-6)));

  // Johnson by the quantile method at z = 0,5.
  AddJohnson(out, compute::JohnsonFamily::SU, -1, 2, 10, 3, {"-1", "2", "10", "3"});
  AddJohnson(out, compute::JohnsonFamily::SB, 0.5, 0.8, 2, 4, {"0.5", "0.8", "2", "4"});
  AddJohnson(out, compute::JohnsonFamily::SL, -2, 1.25, 5, 1, {"-2", "1.25", "5", "1"});
}

}  // namespace

std::vector<Case> KnownAnswerCases() {
  std::vector<Case> out;
  AddGrr(out);
  AddXR(out);
  AddP(out);
  AddCapability(out);
  return out;
}

}  // namespace verification
