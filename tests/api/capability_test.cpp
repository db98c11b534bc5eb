// /api/compute with one-sided tolerances and distribution models.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/compute.h"
#include "compute/errors.h"
#include "compute/normal_dist.h"
#include "conclusion/texts.h"
#include "endpoint.h"

namespace {

using api_test::Json;
using api_test::Post;

const http::Handler kCompute = api::ComputeHandler;
using CapabilityEndpoint = api_test::EndpointTest;

bool StartsWith(const std::string& text, std::string_view head) { return text.rfind(std::string(head), 0) == 0; }

// x̄ = 0.0025 and σ̂ = MR̄/1.128 = 0.15: values alternating ± 0.0846 around
// the mean.
std::vector<double> TextbookValues() {
  std::vector<double> v;
  for (int i = 0; i < 20; ++i) v.push_back(0.0025 + (i % 2 == 0 ? 0.0846 : -0.0846));
  return v;
}

// Lognormal quantiles (μ 0, σ 0.5) in a scrambled order, and with a 0 added.
std::vector<double> LognormalValues(int n) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) {
    const int k = (i * 37) % n;
    v.push_back(std::exp(0.5 * compute::NormalQuantile((k + 0.5) / n)));
  }
  return v;
}

TEST_F(CapabilityEndpoint, OneSidedToleranceIsJudgedOnItsOneLimit) {
  const Json values = TextbookValues();
  auto upper = Post(kCompute,
                    {{"chartType", "XMR"}, {"values", values}, {"tolerances", {{"usl", 0.5}, {"lsl", nullptr}}}});
  ASSERT_EQ(upper.Status, 200) << upper.Raw;
  EXPECT_NEAR(upper.Body["cpk"].get<double>(), 1.106, 5e-4);
  EXPECT_TRUE(upper.Body["cp"].is_null());
  EXPECT_TRUE(upper.Body["pp"].is_null());
  EXPECT_GT(upper.Body["ppk"].get<double>(), 0);
  EXPECT_EQ(upper.Body["status"], "warning");  // 1.00 ≤ 1.106 < 1.33
  EXPECT_TRUE(StartsWith(upper.Body["conclusion"], conclusion::text::kOneSidedUpper));
  EXPECT_FALSE(upper.Body.contains("capabilityModel"));

  // The same values with 0 taken for the lower limit: critical.
  auto zero = Post(kCompute, {{"chartType", "XMR"}, {"values", values}, {"tolerances", {{"usl", 0.5}}}});
  ASSERT_EQ(zero.Status, 200);
  EXPECT_NEAR(zero.Body["cpk"].get<double>(), 0.0056, 5e-5);
  EXPECT_EQ(zero.Body["status"], "critical");

  auto lower = Post(kCompute,
                    {{"chartType", "XMR"}, {"values", values}, {"tolerances", {{"usl", nullptr}, {"lsl", -0.5}}}});
  ASSERT_EQ(lower.Status, 200);
  EXPECT_NEAR(lower.Body["cpk"].get<double>(), (0.0025 + 0.5) / 0.45, 1e-3);
  EXPECT_TRUE(StartsWith(lower.Body["conclusion"], conclusion::text::kOneSidedLower));
  // Only the limited tail counts: the upper-only ppm is the normal tail
  // beyond 3·Ppu sigmas.
  const double ppu = upper.Body["ppk"];
  EXPECT_NEAR(upper.Body["ppmExpected"].get<double>(), std::erfc(3 * ppu / std::sqrt(2.0)) / 2 * 1e6, 1e-6);
}

TEST_F(CapabilityEndpoint, NormalDistributionAnswersExactlyAsWithout) {
  Json body = {{"chartType", "XMR"}, {"values", LognormalValues(50)}, {"tolerances", {{"usl", 6}, {"lsl", 0.1}}}};
  auto plain = Post(kCompute, body);
  body["distribution"] = "normal";
  auto normal = Post(kCompute, body);
  ASSERT_EQ(plain.Status, 200);
  EXPECT_EQ(normal.Raw, plain.Raw);
}

TEST_F(CapabilityEndpoint, AutoOnNormalValuesKeepsTheUsualFigures) {
  std::vector<double> v;
  for (int i = 0; i < 60; ++i) v.push_back(10 + 0.1 * compute::NormalQuantile(((i * 23) % 60 + 0.5) / 60));
  Json body = {{"chartType", "XMR"}, {"values", v}, {"tolerances", {{"usl", 10.4}, {"lsl", 9.7}}}};
  auto plain = Post(kCompute, body);
  body["distribution"] = "auto";
  auto r = Post(kCompute, body);
  ASSERT_EQ(r.Status, 200) << r.Raw;
  const Json& m = r.Body["capabilityModel"];
  EXPECT_EQ(m["model"], "normal");
  EXPECT_EQ(m["method"], "normal");
  EXPECT_GE(m["pValue"].get<double>(), 0.05);
  for (const char* k : {"cp", "cpk", "pp", "ppk", "ppmExpected", "status"}) EXPECT_EQ(r.Body[k], plain.Body[k]) << k;
  EXPECT_EQ(m["ppk"], plain.Body["ppk"]);
  EXPECT_EQ(r.Body["candidates"].size(), 1u);
}

TEST_F(CapabilityEndpoint, AutoOnSkewedValuesJudgesOnTheFittedModel) {
  auto r = Post(kCompute, {{"chartType", "XMR"},
                           {"values", LognormalValues(200)},
                           {"tolerances", {{"usl", 6}, {"lsl", nullptr}}},
                           {"distribution", "auto"}});
  ASSERT_EQ(r.Status, 200) << r.Raw;
  const Json& m = r.Body["capabilityModel"];
  EXPECT_EQ(m["model"], "lognormal");
  EXPECT_EQ(m["method"], "percentile");
  EXPECT_NEAR(m["parameters"]["mu"].get<double>(), 0, 1e-3);
  EXPECT_NEAR(m["parameters"]["sigma"].get<double>(), 0.5, 0.01);
  EXPECT_NEAR(m["ppu"].get<double>(), 1.436, 0.03);
  EXPECT_TRUE(m["pp"].is_null());
  EXPECT_TRUE(m["ppl"].is_null());
  EXPECT_TRUE(r.Body["cp"].is_null());
  EXPECT_TRUE(r.Body["cpk"].is_null());
  EXPECT_EQ(r.Body["ppk"], m["ppk"]);
  EXPECT_EQ(r.Body["ppmExpected"], m["ppm"]);
  EXPECT_EQ(r.Body["status"], "acceptable");  // graded on Ppk ≈ 1.43
  const std::string text = r.Body["conclusion"];
  EXPECT_NE(text.find("«логнормальное распределение»"), std::string::npos) << text;
  ASSERT_EQ(r.Body["candidates"].size(), 2u);
  EXPECT_EQ(r.Body["candidates"][0]["model"], "normal");
  EXPECT_LT(r.Body["candidates"][0]["pValue"].get<double>(), 0.05);
}

TEST_F(CapabilityEndpoint, ModelsThatCannotBeFittedAreRefusedOrSkipped) {
  std::vector<double> withZero = LognormalValues(40);
  withZero[3] = 0;
  const Json tol = {{"usl", 6}, {"lsl", nullptr}};
  struct {
    Json Values;
    const char* Distribution;
    const util::ErrorClass& Error;
  } refused[] = {
      {withZero, "weibull", compute::ErrFitNonPositive},
      {withZero, "boxCox", compute::ErrFitNonPositive},
      {Json(std::vector<double>(12, 3.0)), "lognormal", compute::ErrFitNoSpread},
      {LognormalValues(12), "johnson", compute::ErrJohnsonTooFew},
      {LognormalValues(7), "rayleigh", compute::ErrFitTooFew},
  };
  for (const auto& c : refused) {
    auto r = Post(kCompute,
                  {{"chartType", "XMR"}, {"values", c.Values}, {"tolerances", tol}, {"distribution", c.Distribution}});
    EXPECT_EQ(r.Status, 422) << c.Distribution;
    EXPECT_EQ(r.Body["error"], std::string(c.Error.Message)) << c.Distribution;
  }

  // auto skips them with the reason and never sends a non-number.
  for (const Json& values : {Json(std::vector<double>(12, 3.0)), Json(withZero)}) {
    auto r = Post(kCompute, {{"chartType", "XMR"}, {"values", values}, {"tolerances", tol}, {"distribution", "auto"}});
    ASSERT_EQ(r.Status, 200) << r.Raw;
    ASSERT_TRUE(r.Body.contains("capabilityModel"));
    ASSERT_TRUE(r.Body["candidates"].is_array());
    for (const Json& c : r.Body["candidates"]) {
      if (c["pValue"].is_null()) EXPECT_TRUE(c.contains("reason")) << c;
    }
  }
  auto equal = Post(
      kCompute,
      {{"chartType", "XMR"}, {"values", std::vector<double>(12, 3.0)}, {"tolerances", tol}, {"distribution", "auto"}});
  EXPECT_EQ(equal.Body["capabilityModel"]["model"], "normal");
  EXPECT_TRUE(equal.Body["capabilityModel"]["pValue"].is_null());
  EXPECT_EQ(equal.Body["candidates"].size(), 7u);
  EXPECT_EQ(equal.Body["candidates"][1]["reason"], std::string(compute::ErrFitNoSpread.Message));

  auto unknown = Post(kCompute, {{"chartType", "XMR"}, {"values", {1, 2, 3}}, {"distribution", "gamma"}});
  EXPECT_EQ(unknown.Status, 400);
  EXPECT_EQ(unknown.Body["error"], std::string(api::kMsgUnknownDistribution));
}

TEST_F(CapabilityEndpoint, SubgroupChartsFitAllIndividualValues) {
  const std::vector<double> v = LognormalValues(100);
  Json groups = Json::array();
  for (size_t i = 0; i < v.size(); i += 5) groups.push_back(std::vector<double>(v.begin() + i, v.begin() + i + 5));
  auto r = Post(kCompute, {{"chartType", "XR"},
                           {"subgroups", groups},
                           {"tolerances", {{"usl", 6}, {"lsl", nullptr}}},
                           {"distribution", "lognormal"}});
  ASSERT_EQ(r.Status, 200) << r.Raw;
  EXPECT_EQ(r.Body["capabilityModel"]["model"], "lognormal");
  EXPECT_EQ(r.Body["candidates"].size(), 1u);
}

}  // namespace
