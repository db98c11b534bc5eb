// The distribution models a characteristic's capability can be judged on,
// and one fitted model: its parameters, its distribution function (as both
// tails, each with its own relative accuracy) and its quantiles.
//
// Parameters of each model (x the measured value):
//   normal        mu, sigma                 x ~ N(mu, sigma²)
//   lognormal     mu, sigma                 ln x ~ N(mu, sigma²)
//   weibull       shape k, scale c          F = 1 − exp(−(x/c)^k)
//   foldedNormal  mu, sigma                 x = |y|, y ~ N(mu, sigma²)
//   rayleigh      sigma                     F = 1 − exp(−x²/(2 sigma²))
//   boxCox        lambda, mu, sigma         (x^lambda − 1)/lambda ~ N(mu, sigma²); ln x for lambda 0
//   johnson       family, gamma, delta, xi, lambda
//                                           gamma + delta·g((x − xi)/lambda) ~ N(0, 1) with
//                                           g = asinh (SU), ln(u/(1 − u)) (SB), ln u (SL);
//                                           SL has lambda ±1 (−1: skewed to the left)
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace compute {

enum class Model { Normal, Lognormal, Weibull, FoldedNormal, Rayleigh, BoxCox, Johnson };
enum class JohnsonFamily { SU, SB, SL };

// The model codes of the wire form and the passport: "normal", "lognormal",
// "weibull", "foldedNormal", "rayleigh", "boxCox", "johnson".
std::string_view ModelCode(Model m);
// The model of a code; none for any other text ("auto" included).
std::optional<Model> ModelFromCode(std::string_view code);
// The model's name in the written conclusion, in the nominative case.
std::string_view ModelTitle(Model m);
// "SU", "SB", "SL".
std::string_view JohnsonFamilyCode(JohnsonFamily f);

struct FittedModel {
  Model Kind = Model::Normal;
  double Mu = 0;      // normal, lognormal, foldedNormal, boxCox (of the transformed values)
  double Sigma = 0;   // normal, lognormal, foldedNormal, rayleigh, boxCox
  double Shape = 0;   // weibull
  double Scale = 0;   // weibull
  double Lambda = 0;  // boxCox λ; johnson λ
  JohnsonFamily Family = JohnsonFamily::SU;
  double Gamma = 0, Delta = 0, Xi = 0;  // johnson
};

// The parameters by name in the order of the table above (the Johnson family
// is not a number and is read from the record).
std::vector<std::pair<std::string_view, double>> ModelParameters(const FittedModel& m);

// The two tails at x: lower = F(x), upper = 1 − F(x), each computed
// directly so that a small tail keeps its relative digits. Outside the
// support one of them is exactly 0.
struct Tails {
  double Lower = 0;
  double Upper = 0;
};
Tails ModelTails(const FittedModel& m, double x);

// The quantile F⁻¹(p) for 0 < p < 1. ±Inf where the model has no finite
// quantile (a Box–Cox λ < 0 beyond its pole); a Box–Cox λ > 0 below its
// bound gives 0.
double ModelQuantile(const FittedModel& m, double p);

}  // namespace compute
