#include "compute/models.h"

#include <cmath>
#include <limits>

#include "compute/normal_dist.h"

namespace compute {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct ModelRow {
  Model Kind;
  std::string_view Code;
  std::string_view Title;
};

constexpr ModelRow kModels[] = {
    {Model::Normal, "normal", "нормальное распределение"},
    {Model::Lognormal, "lognormal", "логнормальное распределение"},
    {Model::Weibull, "weibull", "распределение Вейбулла"},
    {Model::FoldedNormal, "foldedNormal", "свёрнутое нормальное распределение"},
    {Model::Rayleigh, "rayleigh", "распределение Рэлея"},
    {Model::BoxCox, "boxCox", "преобразование Бокса–Кокса"},
    {Model::Johnson, "johnson", "распределение Джонсона"},
};

Tails NormalTails(double z) {
  if (std::isnan(z)) return {z, z};
  return {std::erfc(-z / std::sqrt(2.0)) / 2, std::erfc(z / std::sqrt(2.0)) / 2};
}

// Tails of F = 1 − exp(−t), t ≥ 0.
Tails ExponentialTails(double t) { return {-std::expm1(-t), std::exp(-t)}; }

// The Box–Cox transform (x^λ − 1)/λ, ln x at λ = 0, of x > 0.
double BoxCoxTransform(double x, double lambda) {
  const double lx = std::log(x);
  if (lambda == 0) return lx;
  return std::expm1(lambda * lx) / lambda;
}

// g((x − ξ)/λ) of the Johnson family; ±Inf outside its support.
double JohnsonG(const FittedModel& m, double x) {
  const double u = (x - m.Xi) / m.Lambda;
  switch (m.Family) {
    case JohnsonFamily::SU:
      return std::asinh(u);
    case JohnsonFamily::SB:
      if (u <= 0) return -kInf;
      if (u >= 1) return kInf;
      return std::log(u / (1 - u));
    case JohnsonFamily::SL:
      if (u <= 0) return -kInf;
      return std::log(u);
  }
  return std::numeric_limits<double>::quiet_NaN();
}

double JohnsonGInverse(JohnsonFamily f, double t) {
  switch (f) {
    case JohnsonFamily::SU:
      return std::sinh(t);
    case JohnsonFamily::SB:
      return 1 / (1 + std::exp(-t));
    case JohnsonFamily::SL:
      return std::exp(t);
  }
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

std::string_view ModelCode(Model m) {
  for (const ModelRow& r : kModels) {
    if (r.Kind == m) return r.Code;
  }
  return {};
}

std::optional<Model> ModelFromCode(std::string_view code) {
  for (const ModelRow& r : kModels) {
    if (r.Code == code) return r.Kind;
  }
  return std::nullopt;
}

std::string_view ModelTitle(Model m) {
  for (const ModelRow& r : kModels) {
    if (r.Kind == m) return r.Title;
  }
  return {};
}

std::string_view JohnsonFamilyCode(JohnsonFamily f) {
  switch (f) {
    case JohnsonFamily::SU:
      return "SU";
    case JohnsonFamily::SB:
      return "SB";
    case JohnsonFamily::SL:
      return "SL";
  }
  return {};
}

std::vector<std::pair<std::string_view, double>> ModelParameters(const FittedModel& m) {
  switch (m.Kind) {
    case Model::Normal:
    case Model::Lognormal:
    case Model::FoldedNormal:
      return {{"mu", m.Mu}, {"sigma", m.Sigma}};
    case Model::Weibull:
      return {{"shape", m.Shape}, {"scale", m.Scale}};
    case Model::Rayleigh:
      return {{"sigma", m.Sigma}};
    case Model::BoxCox:
      return {{"lambda", m.Lambda}, {"mu", m.Mu}, {"sigma", m.Sigma}};
    case Model::Johnson:
      return {{"gamma", m.Gamma}, {"delta", m.Delta}, {"xi", m.Xi}, {"lambda", m.Lambda}};
  }
  return {};
}

Tails ModelTails(const FittedModel& m, double x) {
  switch (m.Kind) {
    case Model::Normal:
      return NormalTails((x - m.Mu) / m.Sigma);
    case Model::Lognormal:
      if (x <= 0) return {0, 1};
      return NormalTails((std::log(x) - m.Mu) / m.Sigma);
    case Model::Weibull:
      if (x <= 0) return {0, 1};
      return ExponentialTails(std::pow(x / m.Scale, m.Shape));
    case Model::Rayleigh:
      if (x <= 0) return {0, 1};
      return ExponentialTails(x * x / (2 * m.Sigma * m.Sigma));
    case Model::FoldedNormal: {
      if (x <= 0) return {0, 1};
      // F = Φ(a) − Φ(−b) and 1 − F = Φ(−a) + Φ(−b), a = (x − μ)/σ, b = (x + μ)/σ.
      const Tails a = NormalTails((x - m.Mu) / m.Sigma);
      const Tails b = NormalTails((x + m.Mu) / m.Sigma);
      return {a.Lower - b.Upper, a.Upper + b.Upper};
    }
    case Model::BoxCox:
      if (x <= 0) return {0, 1};
      return NormalTails((BoxCoxTransform(x, m.Lambda) - m.Mu) / m.Sigma);
    case Model::Johnson: {
      const double z = m.Gamma + m.Delta * JohnsonG(m, x);
      // A reflected SL (λ = −1) decreases in x.
      return NormalTails(m.Lambda < 0 ? -z : z);
    }
  }
  return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
}

double ModelQuantile(const FittedModel& m, double p) {
  const double z = NormalQuantile(p);
  switch (m.Kind) {
    case Model::Normal:
      return m.Mu + m.Sigma * z;
    case Model::Lognormal:
      return std::exp(m.Mu + m.Sigma * z);
    case Model::Weibull:
      return m.Scale * std::pow(-std::log1p(-p), 1 / m.Shape);
    case Model::Rayleigh:
      return m.Sigma * std::sqrt(-2 * std::log1p(-p));
    case Model::FoldedNormal: {
      // F is increasing on [0, ∞): bisection between 0 and a point beyond p.
      double lo = 0, hi = m.Mu + m.Sigma * (std::fabs(z) + 10);
      for (int i = 0; i < 200 && hi - lo > 1e-15 * hi; ++i) {
        const double mid = (lo + hi) / 2;
        const Tails t = ModelTails(m, mid);
        if ((p < 0.5 ? t.Lower < p : t.Upper > 1 - p)) {
          lo = mid;
        } else {
          hi = mid;
        }
      }
      return (lo + hi) / 2;
    }
    case Model::BoxCox: {
      const double y = m.Mu + m.Sigma * z;
      if (m.Lambda == 0) return std::exp(y);
      const double base = 1 + m.Lambda * y;
      if (base <= 0) return m.Lambda > 0 ? 0 : kInf;
      return std::exp(std::log1p(m.Lambda * y) / m.Lambda);
    }
    case Model::Johnson: {
      const double zs = m.Lambda < 0 ? -z : z;
      return m.Xi + m.Lambda * JohnsonGInverse(m.Family, (zs - m.Gamma) / m.Delta);
    }
  }
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace compute
