// Bias, linearity and type-1 studies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "msa/bias.h"
#include "msa/errors.h"
#include "msa/linearity.h"
#include "msa/reference_study.h"
#include "msa/type1.h"

namespace msa {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The published bias example: reference 6.00, 15 measurements. Printed:
// mean 6.0067, bias 0.0067, σr 0.2120, σb 0.0547, t 0.1218, t(14) 2.1448,
// interval −0.1107 … 0.1241. Digits from an independent evaluation.
TEST(ComputeBias, PublishedExample) {
  const std::vector<double> v = {5.8, 5.7, 5.9, 5.9, 6.0, 6.1, 6.0, 6.1, 6.4, 6.3, 6.0, 6.1, 6.2, 5.6, 6.0};
  auto r = ComputeBias(v, std::nullopt, 6.0);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->N, 15);
  EXPECT_REL(r->Mean, 6.0066666666666667, 1e-12);
  EXPECT_REL(r->Bias, 0.0066666666666666667, 1e-9);
  EXPECT_REL(r->SD, 0.21201976547572387, 1e-9);
  EXPECT_REL(r->SE, 0.054743268050285387, 1e-9);
  ASSERT_TRUE(r->T.has_value());
  EXPECT_REL(*r->T, 0.12178057511186368, 1e-9);
  EXPECT_REL(r->TCrit, 2.1447866879178038, 1e-9);
  EXPECT_REL(r->CILo, -0.11074596590070146, 1e-9);
  EXPECT_REL(r->CIHi, 0.12407929923403479, 1e-9);
  EXPECT_FALSE(r->Significant);
  EXPECT_TRUE(r->SchemeOk);
  EXPECT_FALSE(r->PctBiasTol.has_value());
}

TEST(ComputeBias, SmallSample) {
  const std::vector<double> v = {10.01, 10.02, 10.03};
  auto r = ComputeBias(v, std::nullopt, 10);
  ASSERT_TRUE(r.ok());
  EXPECT_NEAR(r->Bias, 0.02, 1e-12);
  EXPECT_NEAR(r->SD, 0.01, 1e-12);
  EXPECT_NEAR(r->SE, 0.01 / std::sqrt(3.0), 1e-12);
  EXPECT_NEAR(*r->T, 2 * std::sqrt(3.0), 1e-9);
  EXPECT_REL(r->TCrit, 4.3026527297494639, 1e-9);
  EXPECT_FALSE(r->Significant);
  EXPECT_FALSE(r->SchemeOk);
}

TEST(ComputeBias, ZeroSpread) {
  const std::vector<double> onRef = {0.3, 0.3, 0.3};
  auto r = ComputeBias(onRef, std::nullopt, 0.3);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->SD, 0);
  EXPECT_EQ(r->SE, 0);
  EXPECT_FALSE(r->T.has_value());
  EXPECT_EQ(r->CILo, 0);
  EXPECT_EQ(r->CIHi, 0);
  EXPECT_FALSE(r->Significant);

  r = ComputeBias(onRef, std::nullopt, 0.2);
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r->T.has_value());
  EXPECT_EQ(r->CILo, r->Bias);
  EXPECT_EQ(r->CIHi, r->Bias);
  EXPECT_TRUE(r->Significant);
}

TEST(ComputeBias, ShareOfTolerance) {
  const std::vector<double> v = {5.0, 5.25, 5.0, 5.15};  // mean 5.1
  auto r = ComputeBias(v, Tolerance{6, 4}, 5.0);
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(r->PctBiasTol.has_value());
  EXPECT_NEAR(*r->PctBiasTol, 5, 1e-12);
}

TEST(ComputeBias, RefusesBadInput) {
  const std::vector<double> ok = {1, 2, 3};
  struct Case {
    const char* Name;
    std::vector<double> Values;
    std::optional<Tolerance> Tol;
    double Ref;
    const util::ErrorClass& Want;
  } cases[] = {
      {"one value", {1}, std::nullopt, 0, ErrBiasN},
      {"no values", {}, std::nullopt, 0, ErrBiasN},
      {"NaN value", {1, kNaN}, std::nullopt, 0, ErrNotFinite},
      {"infinite reference", ok, std::nullopt, kInf, ErrNotFinite},
      {"NaN LSL", ok, Tolerance{1, kNaN}, 0, ErrNotFinite},
      {"USL = LSL", ok, Tolerance{1, 1}, 0, ErrTolerance},
      {"spread beyond the doubles", {1e308, -1e308}, std::nullopt, 0, ErrOverflow},
      {"tolerance too narrow", {1, 2}, Tolerance{1e-307, 0}, 0, ErrOverflow},
  };
  for (const auto& c : cases) {
    auto r = ComputeBias(c.Values, c.Tol, c.Ref);
    ASSERT_FALSE(r.ok()) << c.Name;
    EXPECT_TRUE(r.error().Is(c.Want)) << c.Name << ": " << r.error().message();
  }
}

std::vector<LinearityPart> PublishedLinearity() {
  return {
      {2, {2.70, 2.50, 2.40, 2.50, 2.70, 2.30, 2.50, 2.50, 2.40, 2.40, 2.60, 2.40}},
      {4, {5.10, 3.90, 4.20, 5.00, 3.80, 3.90, 3.90, 3.90, 3.90, 4.00, 4.10, 3.80}},
      {6, {5.80, 5.70, 5.90, 5.90, 6.00, 6.10, 6.00, 6.10, 6.40, 6.30, 6.00, 6.10}},
      {8, {7.60, 7.70, 7.80, 7.70, 7.80, 7.80, 7.80, 7.70, 7.80, 7.50, 7.60, 7.70}},
      {10, {9.10, 9.30, 9.50, 9.30, 9.40, 9.50, 9.50, 9.50, 9.60, 9.20, 9.30, 9.40}},
  };
}

// The published linearity study: 5 reference parts × 12 measurements.
// Printed: slope −0.1317, intercept 0.7367, s 0.2395, |t| slope 12.04,
// t intercept 10.16, t(58) 2.0017; part biases 0.4917 … −0.6167.
TEST(ComputeLinearity, PublishedExample) {
  auto r = ComputeLinearity(PublishedLinearity());
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->N, 60);
  EXPECT_EQ(r->DF, 58);
  EXPECT_REL(r->Slope, -0.13166666666666667, 1e-9);
  EXPECT_REL(r->Intercept, 0.73666666666666667, 1e-9);
  EXPECT_REL(r->S, 0.23953978864653694, 1e-9);
  EXPECT_REL(r->SESlope, 0.01093344547181068, 1e-9);
  EXPECT_REL(r->SEIntercept, 0.072524272591612587, 1e-9);
  EXPECT_REL(*r->TSlope, -12.042559411499168, 1e-9);
  EXPECT_REL(*r->TIntercept, 10.157518860132104, 1e-9);
  EXPECT_REL(r->TCrit, 2.0017174841452361, 1e-9);
  EXPECT_FALSE(r->LinearityOk);
  EXPECT_FALSE(r->BiasOk);
  EXPECT_TRUE(r->SchemeOk);
  const double bias[] = {0.49166666666666667, 0.125, 0.025, -0.29166666666666667, -0.61666666666666667};
  ASSERT_EQ(r->PartBias.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_REL(r->PartBias[i], bias[i], 1e-9) << i;
}

TEST(ComputeLinearity, StudyPlan) {
  auto parts = PublishedLinearity();
  parts.pop_back();  // 4 parts
  auto r = ComputeLinearity(parts);
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r->SchemeOk);
  parts = PublishedLinearity();
  parts[2].Values.resize(9);  // one part with 9 measurements
  r = ComputeLinearity(parts);
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r->SchemeOk);
  // Entries with the same reference count separately.
  parts = PublishedLinearity();
  parts[4].Reference = 8;
  r = ComputeLinearity(parts);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->SchemeOk);
}

TEST(ComputeLinearity, PointsOnTheLine) {
  // Every measurement equals its reference: no bias at all.
  std::vector<LinearityPart> exact = {{0.1, {0.1, 0.1}}, {0.7, {0.7}}, {1.3, {1.3, 1.3}}};
  auto r = ComputeLinearity(exact);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->Slope, 0);
  EXPECT_EQ(r->Intercept, 0);
  EXPECT_EQ(r->S, 0);
  EXPECT_EQ(r->SESlope, 0);
  EXPECT_EQ(r->SEIntercept, 0);
  EXPECT_THAT(r->TSlope, ::testing::Optional(0.0));
  EXPECT_THAT(r->TIntercept, ::testing::Optional(0.0));
  EXPECT_TRUE(r->LinearityOk);
  EXPECT_TRUE(r->BiasOk);

  // Bias 1 everywhere: on the line y = 1, slope 0 but intercept 1.
  std::vector<LinearityPart> shifted = {{1, {2, 2}}, {3, {4}}, {5, {6, 6}}};
  r = ComputeLinearity(shifted);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->S, 0);
  EXPECT_THAT(r->TSlope, ::testing::Optional(0.0));
  EXPECT_TRUE(r->LinearityOk);
  EXPECT_EQ(r->Intercept, 1);
  EXPECT_FALSE(r->TIntercept.has_value());
  EXPECT_FALSE(r->BiasOk);
}

TEST(ComputeLinearity, RefusesBadInput) {
  struct Case {
    const char* Name;
    std::vector<LinearityPart> Parts;
    const util::ErrorClass& Want;
  } cases[] = {
      {"no parts", {}, ErrLinParts},
      {"one distinct reference", {{1, {1, 1}}, {1, {2}}}, ErrLinParts},
      {"two measurements", {{1, {1}}, {2, {2}}}, ErrLinParts},
      {"empty part before the count check", {{1, {1, 1}}, {1, {}}}, ErrLinEmpty},
      {"empty last part", {{1, {1, 1}}, {2, {2, 2}}, {3, {}}}, ErrLinEmpty},
      {"NaN value", {{1, {1, kNaN}}, {2, {2}}}, ErrNotFinite},
      {"infinite reference", {{1, {1, 1}}, {kInf, {2}}}, ErrNotFinite},
      {"references beyond the doubles", {{-1e308, {0, 0}}, {1e308, {0}}}, ErrOverflow},
  };
  for (const auto& c : cases) {
    auto r = ComputeLinearity(c.Parts);
    ASSERT_FALSE(r.ok()) << c.Name;
    EXPECT_TRUE(r.error().Is(c.Want)) << c.Name << ": " << r.error().message();
  }
}

// Values 9.98, 10.00, 10.02, 10.04 against reference 10 and tolerance
// 9.5 … 10.5: mean 10.01, sd 0.0258199; W = 0.2.
TEST(ComputeType1, KnownAnswer) {
  const std::vector<double> v = {9.98, 10.00, 10.02, 10.04};
  auto r = ComputeType1(v, 10, 10.5, 9.5, 0.2, 6);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->N, 4);
  EXPECT_REL(r->Mean, 10.01, 1e-12);
  EXPECT_REL(r->Bias, 0.01, 1e-9);
  EXPECT_REL(r->SD, 0.0258198889747161125, 1e-9);
  EXPECT_REL(*r->Cg, 1.29099444873580562839, 1e-9);
  EXPECT_REL(*r->Cgk, 1.16189500386222506555, 1e-9);
  EXPECT_FALSE(r->CgOk);
  EXPECT_FALSE(r->CgkOk);
  EXPECT_REL(*r->T, 0.774596669241483377, 1e-9);
  EXPECT_REL(r->TCrit, 3.1824463052837091, 1e-9);
  EXPECT_FALSE(r->BiasSignificant);
  EXPECT_FALSE(r->SchemeOk);
  EXPECT_FALSE(r->PerfectRepeatability);
}

TEST(ComputeType1, DefaultsAndCgOk) {
  // Tolerance width 1, sd 0.02, bias 0: Cg = 0.2 / 0.12.
  const std::vector<double> v = {0.98, 1.0, 1.02};
  for (auto [k, l] : {std::pair{0.0, 0.0}, {-1.0, -3.0}}) {
    auto r = ComputeType1(v, 1.0, 1.5, 0.5, k, l);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->K, 0.2);
    EXPECT_EQ(r->L, 6);
    EXPECT_NEAR(r->SD, 0.02, 1e-12);
    EXPECT_NEAR(*r->Cg, 0.2 / 0.12, 1e-9);
    EXPECT_TRUE(r->CgOk);
    EXPECT_TRUE(r->CgkOk);
  }
  std::vector<double> many(25, 1.0);
  many[0] = 1.01;
  auto r = ComputeType1(many, 1.0, 1.5, 0.5, 0, 0);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->SchemeOk);
}

TEST(ComputeType1, PerfectRepeatability) {
  const std::vector<double> v = {1.3, 1.3, 1.3};
  // W/2 = 0.1 (width 1): bias 0.3 is beyond it, bias 0.1 exactly on it.
  auto far = ComputeType1(v, 1.0, 1.5, 0.5, 0.2, 6);
  ASSERT_TRUE(far.ok());
  EXPECT_TRUE(far->PerfectRepeatability);
  EXPECT_FALSE(far->Cg.has_value());
  EXPECT_FALSE(far->Cgk.has_value());
  EXPECT_FALSE(far->T.has_value());
  EXPECT_TRUE(far->CgOk);
  EXPECT_FALSE(far->CgkOk);
  EXPECT_TRUE(far->BiasSignificant);
  const std::vector<double> onRef = {1.0, 1.0};
  auto on = ComputeType1(onRef, 1.0, 1.5, 0.5, 0.2, 6);
  ASSERT_TRUE(on.ok());
  EXPECT_TRUE(on->CgkOk);
  EXPECT_FALSE(on->BiasSignificant);
}

TEST(ComputeType1, RefusesBadInput) {
  const std::vector<double> ok = {1, 2, 3};
  struct Case {
    const char* Name;
    std::vector<double> Values;
    double Ref, Usl, Lsl, K, L;
    const util::ErrorClass& Want;
  } cases[] = {
      {"one value", {1}, 0, 2, 0, 0, 0, ErrType1N},
      {"infinite value", {1, -kInf}, 0, 2, 0, 0, 0, ErrNotFinite},
      {"NaN reference", ok, kNaN, 2, 0, 0, 0, ErrNotFinite},
      {"NaN k", ok, 0, 2, 0, kNaN, 0, ErrNotFinite},
      {"infinite l", ok, 0, 2, 0, 0, kInf, ErrNotFinite},
      {"infinite USL", ok, 0, kInf, 0, 0, 0, ErrNotFinite},
      {"USL below LSL", ok, 0, 0, 2, 0, 0, ErrTolerance},
      {"spread beyond the doubles", {1e308, -1e308}, 0, 2, 0, 0, 0, ErrOverflow},
  };
  for (const auto& c : cases) {
    auto r = ComputeType1(c.Values, c.Ref, c.Usl, c.Lsl, c.K, c.L);
    ASSERT_FALSE(r.ok()) << c.Name;
    EXPECT_TRUE(r.error().Is(c.Want)) << c.Name << ": " << r.error().message();
  }
}

}  // namespace
}  // namespace msa
