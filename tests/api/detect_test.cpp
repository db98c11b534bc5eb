#include <gtest/gtest.h>

#include <cmath>

#include "api/compute.h"
#include "compute/errors.h"
#include "endpoint.h"

namespace {

using api_test::Call;
using api_test::EndpointTest;
using api_test::Json;
using api_test::Keys;
using api_test::Post;

const http::Handler kDetect = api::DetectHandler;

std::vector<double> Twenty() {
  std::vector<double> v;
  for (int i = 0; i < 20; ++i) v.push_back(10 + (i % 5) * 0.1 - (i % 3) * 0.05);
  return v;
}

std::vector<std::vector<double>> Subgroups(int count, int size) {
  std::vector<std::vector<double>> g(count);
  for (int i = 0; i < count; ++i)
    for (int j = 0; j < size; ++j) g[i].push_back(5 + ((i * 7 + j * 3) % 11) * 0.01);
  return g;
}

using DetectEndpoint = EndpointTest;

TEST_F(DetectEndpoint, PostOnlyWithAllowHeader) {
  auto r = Call(kDetect, "GET", "");
  EXPECT_EQ(r.Status, 405);
  EXPECT_EQ(r.HeaderFields.Get("Allow"), "POST");
  EXPECT_EQ(r.Body["error"], "поддерживается только POST");
}

TEST_F(DetectEndpoint, BadBodiesAre400) {
  for (const char* body :
       {R"({"values":[1,2],"mode":"XMR"})", R"({"values":[1,2],"k":"0.5"})", R"({"subgroups":[1,2]})", "[]"}) {
    auto r = Call(kDetect, "POST", body);
    EXPECT_EQ(r.Status, 400) << body;
    EXPECT_EQ(r.Body.value("error", "").rfind("неверный JSON: ", 0), 0u) << body;
  }
}

TEST_F(DetectEndpoint, ValuesAloneUseTheDefaults) {
  std::vector<double> v = Twenty();
  auto r = Post(kDetect, {{"values", v}});
  ASSERT_EQ(r.Status, 200) << r.Raw;
  EXPECT_EQ(Keys(r.Body), (std::vector<std::string>{"mode", "target", "sigmaHat", "sigmaSeries", "ewma", "cusum"}));
  EXPECT_EQ(r.Body["mode"], "XMR");
  double mean = 0;
  for (double x : v) mean += x / v.size();
  EXPECT_NEAR(r.Body["target"].get<double>(), mean, 1e-12);
  EXPECT_EQ(r.Body["sigmaSeries"], r.Body["sigmaHat"]);
  const Json& e = r.Body["ewma"];
  EXPECT_EQ(Keys(e), (std::vector<std::string>{"lambda", "l", "target", "sigma", "z", "ucl", "lcl", "signals"}));
  EXPECT_EQ(e["lambda"], 0.2);
  EXPECT_EQ(e["l"], 3);
  EXPECT_EQ(e["z"].size(), 20u);
  const Json& c = r.Body["cusum"];
  EXPECT_EQ(Keys(c),
            (std::vector<std::string>{"k", "h", "kAbs", "hAbs", "target", "sigma", "cPlus", "cMinus", "signals"}));
  EXPECT_EQ(c["k"], 0.5);
  EXPECT_EQ(c["h"], 5);
  EXPECT_TRUE(c["signals"].is_array());
}

TEST_F(DetectEndpoint, ParametersAndTheirDefaults) {
  Json body = {{"values", Twenty()}, {"k", 0}, {"lambda", 0}, {"l", 2}, {"h", 0}, {"target", 9.5}};
  auto r = Post(kDetect, body);
  ASSERT_EQ(r.Status, 200) << r.Raw;
  EXPECT_EQ(r.Body["target"], 9.5);
  EXPECT_EQ(r.Body["ewma"]["lambda"], 0.2);
  EXPECT_EQ(r.Body["ewma"]["l"], 2);
  EXPECT_EQ(r.Body["ewma"]["target"], 9.5);
  EXPECT_EQ(r.Body["cusum"]["k"], 0);
  EXPECT_EQ(r.Body["cusum"]["h"], 5);
  // Every point is above the target: the upper sum signals.
  EXPECT_FALSE(r.Body["cusum"]["signals"].empty());
}

TEST_F(DetectEndpoint, SubgroupSizeChoosesTheBaseChart) {
  auto xs = Post(kDetect, {{"subgroups", Subgroups(5, 10)}});
  ASSERT_EQ(xs.Status, 200) << xs.Raw;
  EXPECT_EQ(xs.Body["mode"], "XS");
  EXPECT_NEAR(xs.Body["sigmaSeries"].get<double>(), xs.Body["sigmaHat"].get<double>() / std::sqrt(10.0), 1e-15);

  auto xr = Post(kDetect, {{"subgroups", Subgroups(5, 9)}});
  ASSERT_EQ(xr.Status, 200) << xr.Raw;
  EXPECT_EQ(xr.Body["mode"], "XR");
  EXPECT_NEAR(xr.Body["sigmaSeries"].get<double>(), xr.Body["sigmaHat"].get<double>() / 3, 1e-15);
  EXPECT_EQ(xr.Body["ewma"]["z"].size(), 5u);  // one point per subgroup mean
}

TEST_F(DetectEndpoint, RefusalsAre422) {
  const std::string oneOf = "нужен ровно один из values (n=1) или subgroups (n≥2)";
  const std::string single = "подгруппа из одного значения — передавайте такие данные через values, а не subgroups";
  struct Case {
    Json Body;
    std::string_view Error;
  } cases[] = {
      {Json::object(), oneOf},
      {{{"values", Json::array()}, {"subgroups", Json::array()}}, oneOf},
      {{{"values", {1, 2}}, {"subgroups", {{1, 2}, {3, 4}}}}, oneOf},
      {{{"subgroups", {{1}, {2}}}}, single},
      {{{"subgroups", {Json::array(), {1, 2}}}}, single},
      // An empty list counts as absent; one subgroup is one point.
      {{{"values", Json::array()}, {"subgroups", {{1, 2}}}}, compute::ErrTooFewValues.Message},
      {{{"values", {1}}}, compute::ErrTooFewValues.Message},
      {{{"subgroups", Subgroups(3, 26)}}, compute::ErrUnsupportedNXS.Message},
      {{{"subgroups", {{1, 2, 3}, {1, 2}}}}, compute::ErrUnsupportedN.Message},
      {{{"values", {1, 2, 3}}, {"lambda", 1.5}}, compute::ErrEWMAParams.Message},
      {{{"values", {1, 2, 3}}, {"l", -1}}, compute::ErrEWMAParams.Message},
      // The EWMA is judged before the CUSUM.
      {{{"values", {1, 2, 3}}, {"lambda", -1}, {"h", -1}}, compute::ErrEWMAParams.Message},
      {{{"values", {1, 2, 3}}, {"h", -1}}, compute::ErrCUSUMParams.Message},
      {{{"values", {1, 2, 3}}, {"k", -0.1}}, compute::ErrCUSUMParams.Message},
      {{{"values", {1e308, -1e308}}}, compute::ErrNotFiniteIn.Message},
  };
  for (const Case& c : cases) {
    auto r = Post(kDetect, c.Body);
    EXPECT_EQ(r.Status, 422) << c.Body.dump();
    EXPECT_EQ(r.Body.value("error", ""), c.Error) << c.Body.dump();
  }
}

}  // namespace
