#include <gtest/gtest.h>

#include <cmath>

#include "api/compute.h"
#include "compute/errors.h"
#include "endpoint.h"

namespace {

using api_test::call;
using api_test::EndpointTest;
using api_test::Json;
using api_test::keys;
using api_test::post;

const http::Handler kDetect = api::DetectHandler;

std::vector<double> twenty() {
  std::vector<double> v;
  for (int i = 0; i < 20; ++i) v.push_back(10 + (i % 5) * 0.1 - (i % 3) * 0.05);
  return v;
}

std::vector<std::vector<double>> subgroups(int count, int size) {
  std::vector<std::vector<double>> g(count);
  for (int i = 0; i < count; ++i)
    for (int j = 0; j < size; ++j) g[i].push_back(5 + ((i * 7 + j * 3) % 11) * 0.01);
  return g;
}

using DetectEndpoint = EndpointTest;

TEST_F(DetectEndpoint, PostOnlyWithAllowHeader) {
  auto r = call(kDetect, "GET", "");
  EXPECT_EQ(r.status, 405);
  EXPECT_EQ(r.headers.get("Allow"), "POST");
  EXPECT_EQ(r.body["error"], "поддерживается только POST");
}

TEST_F(DetectEndpoint, BadBodiesAre400) {
  for (const char* body :
       {R"({"values":[1,2],"mode":"XMR"})", R"({"values":[1,2],"k":"0.5"})", R"({"subgroups":[1,2]})", "[]"}) {
    auto r = call(kDetect, "POST", body);
    EXPECT_EQ(r.status, 400) << body;
    EXPECT_EQ(r.body.value("error", "").rfind("неверный JSON: ", 0), 0u) << body;
  }
}

TEST_F(DetectEndpoint, ValuesAloneUseTheDefaults) {
  std::vector<double> v = twenty();
  auto r = post(kDetect, {{"values", v}});
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(keys(r.body), (std::vector<std::string>{"mode", "target", "sigmaHat", "sigmaSeries", "ewma", "cusum"}));
  EXPECT_EQ(r.body["mode"], "XMR");
  double mean = 0;
  for (double x : v) mean += x / v.size();
  EXPECT_NEAR(r.body["target"].get<double>(), mean, 1e-12);
  EXPECT_EQ(r.body["sigmaSeries"], r.body["sigmaHat"]);
  const Json& e = r.body["ewma"];
  EXPECT_EQ(keys(e), (std::vector<std::string>{"lambda", "l", "target", "sigma", "z", "ucl", "lcl", "signals"}));
  EXPECT_EQ(e["lambda"], 0.2);
  EXPECT_EQ(e["l"], 3);
  EXPECT_EQ(e["z"].size(), 20u);
  const Json& c = r.body["cusum"];
  EXPECT_EQ(keys(c),
            (std::vector<std::string>{"k", "h", "kAbs", "hAbs", "target", "sigma", "cPlus", "cMinus", "signals"}));
  EXPECT_EQ(c["k"], 0.5);
  EXPECT_EQ(c["h"], 5);
  EXPECT_TRUE(c["signals"].is_array());
}

TEST_F(DetectEndpoint, ParametersAndTheirDefaults) {
  Json body = {{"values", twenty()}, {"k", 0}, {"lambda", 0}, {"l", 2}, {"h", 0}, {"target", 9.5}};
  auto r = post(kDetect, body);
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.body["target"], 9.5);
  EXPECT_EQ(r.body["ewma"]["lambda"], 0.2);
  EXPECT_EQ(r.body["ewma"]["l"], 2);
  EXPECT_EQ(r.body["ewma"]["target"], 9.5);
  EXPECT_EQ(r.body["cusum"]["k"], 0);
  EXPECT_EQ(r.body["cusum"]["h"], 5);
  // Every point is above the target: the upper sum signals.
  EXPECT_FALSE(r.body["cusum"]["signals"].empty());
}

TEST_F(DetectEndpoint, SubgroupSizeChoosesTheBaseChart) {
  auto xs = post(kDetect, {{"subgroups", subgroups(5, 10)}});
  ASSERT_EQ(xs.status, 200) << xs.raw;
  EXPECT_EQ(xs.body["mode"], "XS");
  EXPECT_NEAR(xs.body["sigmaSeries"].get<double>(), xs.body["sigmaHat"].get<double>() / std::sqrt(10.0), 1e-15);

  auto xr = post(kDetect, {{"subgroups", subgroups(5, 9)}});
  ASSERT_EQ(xr.status, 200) << xr.raw;
  EXPECT_EQ(xr.body["mode"], "XR");
  EXPECT_NEAR(xr.body["sigmaSeries"].get<double>(), xr.body["sigmaHat"].get<double>() / 3, 1e-15);
  EXPECT_EQ(xr.body["ewma"]["z"].size(), 5u);  // one point per subgroup mean
}

TEST_F(DetectEndpoint, RefusalsAre422) {
  const std::string oneOf = "нужен ровно один из values (n=1) или subgroups (n≥2)";
  const std::string single = "подгруппа из одного значения — передавайте такие данные через values, а не subgroups";
  struct Case {
    Json body;
    std::string_view error;
  } cases[] = {
      {Json::object(), oneOf},
      {{{"values", Json::array()}, {"subgroups", Json::array()}}, oneOf},
      {{{"values", {1, 2}}, {"subgroups", {{1, 2}, {3, 4}}}}, oneOf},
      {{{"subgroups", {{1}, {2}}}}, single},
      {{{"subgroups", {Json::array(), {1, 2}}}}, single},
      // An empty list counts as absent; one subgroup is one point.
      {{{"values", Json::array()}, {"subgroups", {{1, 2}}}}, compute::ErrTooFewValues.message},
      {{{"values", {1}}}, compute::ErrTooFewValues.message},
      {{{"subgroups", subgroups(3, 26)}}, compute::ErrUnsupportedNXS.message},
      {{{"subgroups", {{1, 2, 3}, {1, 2}}}}, compute::ErrUnsupportedN.message},
      {{{"values", {1, 2, 3}}, {"lambda", 1.5}}, compute::ErrEWMAParams.message},
      {{{"values", {1, 2, 3}}, {"l", -1}}, compute::ErrEWMAParams.message},
      // The EWMA is judged before the CUSUM.
      {{{"values", {1, 2, 3}}, {"lambda", -1}, {"h", -1}}, compute::ErrEWMAParams.message},
      {{{"values", {1, 2, 3}}, {"h", -1}}, compute::ErrCUSUMParams.message},
      {{{"values", {1, 2, 3}}, {"k", -0.1}}, compute::ErrCUSUMParams.message},
      {{{"values", {1e308, -1e308}}}, compute::ErrNotFiniteIn.message},
  };
  for (const Case& c : cases) {
    auto r = post(kDetect, c.body);
    EXPECT_EQ(r.status, 422) << c.body.dump();
    EXPECT_EQ(r.body.value("error", ""), c.error) << c.body.dump();
  }
}

}  // namespace
