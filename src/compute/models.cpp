#include "compute/models.h"

#include <cmath>
#include <limits>

#include "compute/normal_dist.h"

namespace compute {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct ModelRow {
  Model model;
  std::string_view code;
  std::string_view title;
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

Tails normalTails(double z) {
  if (std::isnan(z)) return {z, z};
  return {std::erfc(-z / std::sqrt(2.0)) / 2, std::erfc(z / std::sqrt(2.0)) / 2};
}

// Tails of F = 1 − exp(−t), t ≥ 0.
Tails exponentialTails(double t) { return {-std::expm1(-t), std::exp(-t)}; }

// The Box–Cox transform (x^λ − 1)/λ, ln x at λ = 0, of x > 0.
double boxCoxTransform(double x, double lambda) {
  const double lx = std::log(x);
  if (lambda == 0) return lx;
  return std::expm1(lambda * lx) / lambda;
}

// g((x − ξ)/λ) of the Johnson family; ±Inf outside its support.
double johnsonG(const FittedModel& m, double x) {
  const double u = (x - m.xi) / m.lambda;
  switch (m.family) {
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

double johnsonGInverse(JohnsonFamily f, double t) {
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
    if (r.model == m) return r.code;
  }
  return {};
}

std::optional<Model> ModelFromCode(std::string_view code) {
  for (const ModelRow& r : kModels) {
    if (r.code == code) return r.model;
  }
  return std::nullopt;
}

std::string_view ModelTitle(Model m) {
  for (const ModelRow& r : kModels) {
    if (r.model == m) return r.title;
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
  switch (m.model) {
    case Model::Normal:
    case Model::Lognormal:
    case Model::FoldedNormal:
      return {{"mu", m.mu}, {"sigma", m.sigma}};
    case Model::Weibull:
      return {{"shape", m.shape}, {"scale", m.scale}};
    case Model::Rayleigh:
      return {{"sigma", m.sigma}};
    case Model::BoxCox:
      return {{"lambda", m.lambda}, {"mu", m.mu}, {"sigma", m.sigma}};
    case Model::Johnson:
      return {{"gamma", m.gamma}, {"delta", m.delta}, {"xi", m.xi}, {"lambda", m.lambda}};
  }
  return {};
}

Tails ModelTails(const FittedModel& m, double x) {
  switch (m.model) {
    case Model::Normal:
      return normalTails((x - m.mu) / m.sigma);
    case Model::Lognormal:
      if (x <= 0) return {0, 1};
      return normalTails((std::log(x) - m.mu) / m.sigma);
    case Model::Weibull:
      if (x <= 0) return {0, 1};
      return exponentialTails(std::pow(x / m.scale, m.shape));
    case Model::Rayleigh:
      if (x <= 0) return {0, 1};
      return exponentialTails(x * x / (2 * m.sigma * m.sigma));
    case Model::FoldedNormal: {
      if (x <= 0) return {0, 1};
      // F = Φ(a) − Φ(−b) and 1 − F = Φ(−a) + Φ(−b), a = (x − μ)/σ, b = (x + μ)/σ.
      const Tails a = normalTails((x - m.mu) / m.sigma);
      const Tails b = normalTails((x + m.mu) / m.sigma);
      return {a.lower - b.upper, a.upper + b.upper};
    }
    case Model::BoxCox:
      if (x <= 0) return {0, 1};
      return normalTails((boxCoxTransform(x, m.lambda) - m.mu) / m.sigma);
    case Model::Johnson: {
      const double z = m.gamma + m.delta * johnsonG(m, x);
      // A reflected SL (λ = −1) decreases in x.
      return normalTails(m.lambda < 0 ? -z : z);
    }
  }
  return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
}

double ModelQuantile(const FittedModel& m, double p) {
  const double z = normalQuantile(p);
  switch (m.model) {
    case Model::Normal:
      return m.mu + m.sigma * z;
    case Model::Lognormal:
      return std::exp(m.mu + m.sigma * z);
    case Model::Weibull:
      return m.scale * std::pow(-std::log1p(-p), 1 / m.shape);
    case Model::Rayleigh:
      return m.sigma * std::sqrt(-2 * std::log1p(-p));
    case Model::FoldedNormal: {
      // F is increasing on [0, ∞): bisection between 0 and a point beyond p.
      double lo = 0, hi = m.mu + m.sigma * (std::fabs(z) + 10);
      for (int i = 0; i < 200 && hi - lo > 1e-15 * hi; ++i) {
        const double mid = (lo + hi) / 2;
        const Tails t = ModelTails(m, mid);
        if ((p < 0.5 ? t.lower < p : t.upper > 1 - p)) {
          lo = mid;
        } else {
          hi = mid;
        }
      }
      return (lo + hi) / 2;
    }
    case Model::BoxCox: {
      const double y = m.mu + m.sigma * z;
      if (m.lambda == 0) return std::exp(y);
      const double base = 1 + m.lambda * y;
      if (base <= 0) return m.lambda > 0 ? 0 : kInf;
      return std::exp(std::log1p(m.lambda * y) / m.lambda);
    }
    case Model::Johnson: {
      const double zs = m.lambda < 0 ? -z : z;
      return m.xi + m.lambda * johnsonGInverse(m.family, (zs - m.gamma) / m.delta);
    }
  }
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace compute
