#include "api/msa.h"

#include <gtest/gtest.h>

#include "compute/errors.h"
#include "conclusion/conclusion.h"
#include "conclusion/texts.h"
#include "endpoint.h"
#include "msa/errors.h"
#include "msa/reference_study.h"

namespace {

using api_test::Call;
using api_test::EndpointTest;
using api_test::Json;
using api_test::Keys;
using api_test::Post;
using api_test::SaveConfig;

const http::Handler kGRR = api::MSAHandler;
const http::Handler kBias = api::BiasHandler;
const http::Handler kLinearity = api::LinearityHandler;
const http::Handler kType1 = api::Type1Handler;
const http::Handler kStability = api::StabilityHandler;

Json ReferenceData() { return Json(msa_test::ReferenceStudy()); }

using MSAEndpoints = EndpointTest;

TEST_F(MSAEndpoints, PostOnlyWithAllowHeader) {
  for (const http::Handler& h : {kGRR, kBias, kLinearity, kType1, kStability}) {
    auto r = Call(h, "GET", "");
    EXPECT_EQ(r.Status, 405);
    EXPECT_EQ(r.HeaderFields.Get("Allow"), "POST");
    EXPECT_EQ(r.Body, Json({{"error", "поддерживается только POST"}}));
  }
}

TEST_F(MSAEndpoints, BadBodiesAre400) {
  struct Case {
    http::Handler H;
    std::string Body;
    std::string Cause;
  } cases[] = {
      {kGRR, R"({"method":"ARM","tolerance":1})", "неизвестное поле \"tolerance\""},
      {kGRR, R"({"method":"ARM","data":[[[1,2],[1,"x"]]]})", "поле \"data[0][1][1]\": ожидается число"},
      {kGRR, R"({"method":"ARM","data":[[1,2]]})", "поле \"data[0][0]\": ожидается массив"},
      {kGRR, R"({"method":"RANGE","operatorNames":[1]})", "поле \"operatorNames[0]\": ожидается строка"},
      {kBias, R"({"values":[1,2],"reference":"10"})", "поле \"reference\": ожидается число"},
      {kLinearity, R"({"parts":[{"reference":1,"values":[1],"name":"a"}]})", "неизвестное поле \"parts[0].name\""},
      {kLinearity, R"({"parts":{"reference":1}})", "поле \"parts\": ожидается массив"},
      {kType1, R"({"values":[1,2],"usl":2,"lsl":0,"w":1})", "неизвестное поле \"w\""},
      {kStability, R"({"groups":[[1],[2]],"reference":true})", "поле \"reference\""},
      {kStability, "", "пустое тело запроса"},
  };
  for (const Case& c : cases) {
    auto r = Call(c.H, "POST", c.Body);
    EXPECT_EQ(r.Status, 400) << c.Body;
    std::string error = r.Body.value("error", "");
    EXPECT_EQ(error.rfind("неверный JSON: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.Cause), std::string::npos) << c.Body << " → " << error;
  }
}

// The published reference study by the average-and-range method, without a
// tolerance and with the default thresholds 10 / 30 / 5.
TEST_F(MSAEndpoints, GRRReferenceStudyWithoutTolerance) {
  auto r = Post(kGRR,
                {{"method", "ARM"}, {"data", ReferenceData()}, {"operatorNames", {"Иванов", "Петров", "Сидоров"}}});
  ASSERT_EQ(r.Status, 200) << r.Raw;
  EXPECT_EQ(
      Keys(r.Body),
      (std::vector<std::string>{
          "method",         "ev",         "av",     "int",           "grr",       "pv",       "tv",    "pctEv",
          "pctAv",          "pctInt",     "pctGrr", "pctPv",         "ndc",       "ndcFloor", "ndcOk", "verdictTv",
          "distinctValues", "resolution", "sheet",  "operatorNames", "conclusion"}));
  EXPECT_NEAR(r.Body["pctGrr"].get<double>(), 26.678049841026672, 1e-9);
  EXPECT_NEAR(r.Body["ev"].get<double>(), 0.20185666666666667, 1e-12);
  EXPECT_EQ(r.Body["ndcFloor"], 5);
  EXPECT_EQ(r.Body["ndcOk"], true);
  EXPECT_EQ(r.Body["verdictTv"], "conditional");
  EXPECT_EQ(r.Body["operatorNames"], Json({"Иванов", "Петров", "Сидоров"}));
  EXPECT_EQ(r.Body["conclusion"], conclusion::ForGRR({r.Body["pctGrr"].get<double>(), "conditional", 5, true,
                                                      std::string(conclusion::text::kBaseTotalVariation)}));

  const Json& sheet = r.Body["sheet"];
  EXPECT_EQ(Keys(sheet), (std::vector<std::string>{"parts",      "operators",     "trials",   "ops",   "partMeans",
                                                   "partRanges", "rBarBar",       "xBarBar",  "xDiff", "rp",
                                                   "d4",         "uclR",          "outOfCtl", "a2",    "uclX",
                                                   "lclX",       "partsOutsideX", "k1",       "k2",    "k3"}));
  EXPECT_EQ(sheet["ops"].size(), 3u);
  EXPECT_EQ(Keys(sheet["ops"][0]),
            (std::vector<std::string>{"index", "label", "trials", "means", "ranges", "mean", "rangeAvg"}));
  EXPECT_EQ(sheet["ops"][1]["label"], "B");
  EXPECT_EQ(sheet["ops"][0]["trials"][0][0], 0.29);  // trial 1 of part 1 by A
  EXPECT_TRUE(sheet["outOfCtl"].is_array());
}

TEST_F(MSAEndpoints, GRRWithToleranceJoinsTwoTexts) {
  auto r = Post(kGRR, {{"method", "ANOVA"}, {"data", ReferenceData()}, {"usl", 2.5}, {"lsl", -2.5}});
  ASSERT_EQ(r.Status, 200) << r.Raw;
  EXPECT_FALSE(r.Body.contains("operatorNames"));
  ASSERT_TRUE(r.Body.contains("pctGrrTol"));
  ASSERT_TRUE(r.Body.contains("verdictTol"));
  // 100 · GRR / (5/6).
  EXPECT_NEAR(r.Body["pctGrrTol"].get<double>(), 100 * r.Body["grr"].get<double>() / (5.0 / 6), 1e-9);
  // The printed ANOVA table: the interaction is pooled, mean squares present.
  EXPECT_EQ(r.Body["pooled"], true);
  EXPECT_EQ(r.Body["int"], 0);
  for (const char* m : {"msParts", "msOperators", "msInteraction", "msError"}) EXPECT_TRUE(r.Body.contains(m)) << m;
  EXPECT_NEAR(r.Body["msParts"].get<double>(), 88.3619 / 9, 1e-4);
  std::vector<std::string> order = Keys(r.Body);
  auto at = [&](const char* k) { return std::find(order.begin(), order.end(), k) - order.begin(); };
  EXPECT_LT(at("verdictTv"), at("pctGrrTol"));
  EXPECT_LT(at("verdictTol"), at("msParts"));
  EXPECT_LT(at("msError"), at("pooled"));
  EXPECT_LT(at("pooled"), at("distinctValues"));

  std::string tv = conclusion::ForGRR({r.Body["pctGrr"].get<double>(), r.Body["verdictTv"], r.Body["ndcFloor"],
                                       r.Body["ndcOk"], std::string(conclusion::text::kBaseTotalVariation)});
  std::string tol = conclusion::ForGRR({r.Body["pctGrrTol"].get<double>(), r.Body["verdictTol"], r.Body["ndcFloor"],
                                        r.Body["ndcOk"], std::string(conclusion::text::kBaseTolerance)});
  EXPECT_EQ(r.Body["conclusion"], conclusion::Join({tv, tol}));
}

// %GRR 26.68 and ndc 5: conditional and met under 10 / 30 / 5; acceptable
// and not met under 27 / 40 / 6.
TEST_F(MSAEndpoints, GRRIsRegradedWithTheConfiguredThresholds) {
  SaveConfig([](refdata::Config& c) { c.Grr = {27, 40, 6}; });
  auto r = Post(kGRR, {{"method", "ARM"}, {"data", ReferenceData()}, {"usl", 2.5}, {"lsl", -2.5}});
  ASSERT_EQ(r.Status, 200) << r.Raw;
  EXPECT_EQ(r.Body["verdictTv"], "acceptable");
  EXPECT_EQ(r.Body["ndcOk"], false);
  EXPECT_EQ(r.Body["verdictTol"], "conditional");  // 36.7 % of the tolerance, unacceptable under 30
  std::string text = r.Body["conclusion"];
  EXPECT_NE(text.find("Критерий ndc ≥ 5 не выполнен (ndc = 5)"), std::string::npos) << text;
}

TEST_F(MSAEndpoints, InvalidStoredGRRThresholdsFallBackToTheFixedOnes) {
  for (const char* stored : {R"({"grr":{"acceptPct":0,"conditionalPct":40,"minNdc":3}})",
                             R"({"grr":{"acceptPct":40,"conditionalPct":40,"minNdc":3}})",
                             R"({"grr":{"acceptPct":27,"conditionalPct":40,"minNdc":0}})"}) {
    api_test::UseStoredConfig(stored);
    auto t = api::GrrThresholds();
    EXPECT_EQ(t.AcceptPct, 10) << stored;
    EXPECT_EQ(t.ConditionalPct, 30) << stored;
    EXPECT_EQ(t.MinNDC, 5) << stored;
    auto r = Post(kGRR, {{"method", "ARM"}, {"data", ReferenceData()}});
    EXPECT_EQ(r.Body["verdictTv"], "conditional") << stored;
  }
  api_test::UseStoredConfig(R"({"grr":{"acceptPct":20,"conditionalPct":40,"minNdc":3}})");
  EXPECT_EQ(api::GrrThresholds().MinNDC, 3);
}

TEST_F(MSAEndpoints, GRRRangeMethod) {
  std::vector<double> a = {0.85, 0.75, 1.00, 0.45, 0.50};
  std::vector<double> b = {0.80, 0.70, 0.95, 0.55, 0.60};
  auto r = Post(kGRR,
                {{"method", "RANGE"}, {"a", a}, {"b", b}, {"usl", 1.5}, {"lsl", 0.5}, {"operatorNames", {"A", "B"}}});
  ASSERT_EQ(r.Status, 200) << r.Raw;
  EXPECT_EQ(Keys(r.Body),
            (std::vector<std::string>{"method", "rBar", "d2star", "grr", "pctGrrTol", "verdictTol", "operatorNames"}));
  EXPECT_NEAR(r.Body["rBar"].get<double>(), 0.07, 1e-12);
  EXPECT_EQ(r.Body["d2star"], 1.19);

  auto plain = Post(kGRR, {{"method", "RANGE"}, {"a", a}, {"b", b}, {"operatorNames", Json::array()}});
  ASSERT_EQ(plain.Status, 200);
  EXPECT_EQ(Keys(plain.Body), (std::vector<std::string>{"method", "rBar", "d2star", "grr"}));

  // The range share is re-graded too: 0.0588 / (1/6) = 35 % is conditional
  // under 10 / 40 / 5.
  SaveConfig([](refdata::Config& c) { c.Grr = {10, 40, 5}; });
  EXPECT_EQ(Post(kGRR, {{"method", "RANGE"}, {"a", a}, {"b", b}, {"usl", 1.5}, {"lsl", 0.5}}).Body["verdictTol"],
            "conditional");
}

TEST_F(MSAEndpoints, GRRRefusalsInTheirOrder) {
  std::vector<double> twelve(12, 1.0);
  std::vector<double> twelveB(12, 1.1);
  struct Case {
    Json Body;
    int Status;
    std::string_view Error;
  } cases[] = {
      {{{"method", "ARM"}}, 422, "для ARM/ANOVA требуется data: [деталь][оператор][повтор]"},
      {{{"method", "ANOVA"}, {"data", Json::array()}, {"usl", 1}},
       422,
       "для ARM/ANOVA требуется data: [деталь][оператор][повтор]"},
      {{{"method", "ARM"}, {"data", ReferenceData()}, {"usl", 1}},
       422,
       "допуск задаётся парой USL+LSL либо не задаётся вовсе"},
      // The tolerance pair is checked before the method.
      {{{"method", "arm"}, {"lsl", 1}}, 422, "допуск задаётся парой USL+LSL либо не задаётся вовсе"},
      {{{"method", "arm"}, {"data", ReferenceData()}}, 400, "method: ARM, ANOVA или RANGE"},
      {Json::object(), 400, "method: ARM, ANOVA или RANGE"},
      {{{"method", "RANGE"}, {"a", twelve}, {"b", twelveB}}, 422, msa::ErrRangeD2Gap.Message},
      {{{"method", "RANGE"}, {"a", {1}}, {"b", {1}}}, 422, msa::ErrRangeDims.Message},
      {{{"method", "ARM"}, {"data", {{{1, 2}}}}}, 422, msa::ErrDims.Message},
      {{{"method", "ANOVA"}, {"data", {{{1, 2}, {1, 2}}, {{1, 2}, {1, 2, 3}}}}}, 422, msa::ErrRagged.Message},
      {{{"method", "ARM"}, {"data", Json(msa::StudyData(3, {{1, 1}, {1, 1}}))}}, 422, msa::ErrDegenerate.Message},
      {{{"method", "ARM"}, {"data", ReferenceData()}, {"usl", 1}, {"lsl", 2}}, 422, msa::ErrTolerance.Message},
  };
  for (const Case& c : cases) {
    auto r = Post(kGRR, c.Body);
    EXPECT_EQ(r.Status, c.Status) << c.Body.dump();
    EXPECT_EQ(r.Body.value("error", ""), c.Error) << c.Body.dump();
  }
}

TEST_F(MSAEndpoints, Bias) {
  auto r = Post(kBias, {{"values", {10.01, 10.02, 10.03}}, {"reference", 10}});
  ASSERT_EQ(r.Status, 200) << r.Raw;
  EXPECT_EQ(Keys(r.Body), (std::vector<std::string>{"n", "mean", "bias", "sd", "se", "t", "tCrit", "ciLo", "ciHi",
                                                    "significant", "schemeOk"}));
  EXPECT_NEAR(r.Body["bias"].get<double>(), 0.02, 1e-12);
  EXPECT_NEAR(r.Body["t"].get<double>(), 3.4641, 1e-3);
  EXPECT_EQ(r.Body["significant"], false);

  // Without a reference it is 0; all values equal give a null t.
  auto flat = Post(kBias, {{"values", {0.1, 0.1}}, {"usl", 1}, {"lsl", -1}});
  ASSERT_EQ(flat.Status, 200) << flat.Raw;
  EXPECT_NEAR(flat.Body["bias"].get<double>(), 0.1, 1e-15);
  EXPECT_TRUE(flat.Body["t"].is_null());
  EXPECT_EQ(flat.Body["significant"], true);
  EXPECT_NEAR(flat.Body["pctBiasTol"].get<double>(), 5, 1e-12);

  struct Case {
    Json Body;
    std::string_view Error;
  } cases[] = {
      {{{"values", {1, 2}}, {"usl", 3}}, "допуск задаётся парой USL+LSL либо не задаётся вовсе"},
      {{{"values", {1}}}, msa::ErrBiasN.Message},
      {{{"values", {1, 2}}, {"usl", 1}, {"lsl", 1}}, msa::ErrTolerance.Message},
      {{{"values", {1e308, 1e308, -1e308}}}, msa::ErrOverflow.Message},
  };
  for (const Case& c : cases) {
    auto e = Post(kBias, c.Body);
    EXPECT_EQ(e.Status, 422) << c.Body.dump();
    EXPECT_EQ(e.Body.value("error", ""), c.Error) << c.Body.dump();
  }
}

TEST_F(MSAEndpoints, Linearity) {
  Json parts = Json::array();
  for (double ref : {2.0, 4.0, 6.0}) parts.push_back({{"reference", ref}, {"values", {ref, ref}}});
  auto r = Post(kLinearity, {{"parts", parts}});
  ASSERT_EQ(r.Status, 200) << r.Raw;
  EXPECT_EQ(Keys(r.Body),
            (std::vector<std::string>{"n", "df", "slope", "intercept", "s", "seSlope", "seIntercept", "tSlope",
                                      "tIntercept", "tCrit", "linearityOk", "biasOk", "schemeOk", "partBias"}));
  EXPECT_EQ(r.Body["n"], 6);
  EXPECT_EQ(r.Body["tSlope"], 0);
  EXPECT_EQ(r.Body["linearityOk"], true);
  EXPECT_EQ(r.Body["partBias"], Json({0, 0, 0}));

  // Every point on a line with a slope: t of the slope cannot be formed.
  Json sloped = Json::array();
  for (double ref : {2.0, 4.0}) sloped.push_back({{"reference", ref}, {"values", {ref * 1.1, ref * 1.1}}});
  auto s = Post(kLinearity, {{"parts", sloped}});
  ASSERT_EQ(s.Status, 200) << s.Raw;
  EXPECT_TRUE(s.Body["tSlope"].is_null());

  struct Case {
    Json Body;
    std::string_view Error;
  } cases[] = {
      {Json::object(), msa::ErrLinParts.Message},
      {{{"parts", {{{"reference", 1}, {"values", {1, 1}}}, {{"reference", 1}, {"values", {2}}}}}},
       msa::ErrLinParts.Message},
      {{{"parts", {{{"reference", 1}, {"values", {1, 1}}}, {{"reference", 2}}}}}, msa::ErrLinEmpty.Message},
  };
  for (const Case& c : cases) {
    auto e = Post(kLinearity, c.Body);
    EXPECT_EQ(e.Status, 422) << c.Body.dump();
    EXPECT_EQ(e.Body.value("error", ""), c.Error) << c.Body.dump();
  }
}

TEST_F(MSAEndpoints, Type1) {
  auto r = Post(kType1, {{"values", {10.02, 9.98, 10.0, 10.01, 9.99}},
                         {"reference", 10},
                         {"usl", 10.5},
                         {"lsl", 9.5},
                         {"k", 0},
                         {"l", -1}});
  ASSERT_EQ(r.Status, 200) << r.Raw;
  EXPECT_EQ(Keys(r.Body),
            (std::vector<std::string>{"n", "mean", "bias", "sd", "k", "l", "cg", "cgk", "cgOk", "cgkOk", "t", "tCrit",
                                      "biasSignificant", "schemeOk", "perfectRepeatability"}));
  EXPECT_EQ(r.Body["k"], 0.2);
  EXPECT_EQ(r.Body["l"], 6);
  EXPECT_NEAR(r.Body["cg"].get<double>(), 0.2 / (6 * r.Body["sd"].get<double>()), 1e-12);

  auto perfect = Post(kType1, {{"values", {10.4, 10.4}}, {"reference", 10}, {"usl", 10.5}, {"lsl", 9.5}});
  ASSERT_EQ(perfect.Status, 200) << perfect.Raw;
  EXPECT_TRUE(perfect.Body["cg"].is_null());
  EXPECT_TRUE(perfect.Body["t"].is_null());
  EXPECT_EQ(perfect.Body["perfectRepeatability"], true);
  EXPECT_EQ(perfect.Body["cgkOk"], false);

  struct Case {
    Json Body;
    std::string_view Error;
  } cases[] = {
      {{{"values", {1, 2}}, {"usl", 3}}, "для исследования типа 1 допуск (USL+LSL) обязателен"},
      {{{"values", {1, 2}}, {"lsl", 3}}, "для исследования типа 1 допуск (USL+LSL) обязателен"},
      {{{"values", {1}}, {"usl", 3}, {"lsl", 0}}, msa::ErrType1N.Message},
      {{{"values", {1, 2}}, {"usl", 0}, {"lsl", 3}}, msa::ErrTolerance.Message},
  };
  for (const Case& c : cases) {
    auto e = Post(kType1, c.Body);
    EXPECT_EQ(e.Status, 422) << c.Body.dump();
    EXPECT_EQ(e.Body.value("error", ""), c.Error) << c.Body.dump();
  }
}

// Twenty groups of two; the first eight group means lie above the centre line.
Json StabilityGroups() {
  Json groups = Json::array();
  for (int i = 0; i < 20; ++i) {
    double m = i < 8 ? 10.05 : (i % 2 ? 9.99 : 9.97);
    groups.push_back({m - 0.01, m + 0.01});
  }
  return groups;
}

TEST_F(MSAEndpoints, StabilityUnderTheConfiguredRuleSet) {
  SaveConfig([](refdata::Config& c) { c.RuleSet = "WE"; });
  auto r = Post(kStability, {{"groups", StabilityGroups()}, {"reference", 10}});
  ASSERT_EQ(r.Status, 200) << r.Raw;
  EXPECT_EQ(Keys(r.Body), (std::vector<std::string>{"chart", "groupCount", "trialsPerGroup", "reference", "schemeOk",
                                                    "stable", "signals"}));
  const Json& chart = r.Body["chart"];
  EXPECT_EQ(chart["chartType"], "XR");
  for (const char* m : {"cp", "cpk", "pp", "ppk", "ppmExpected"}) EXPECT_TRUE(chart[m].is_null()) << m;
  EXPECT_EQ(chart["status"], "");
  EXPECT_FALSE(chart.contains("conclusion"));
  EXPECT_EQ(chart["normality"],
            Json({{"performed", false}, {"n", 0}, {"a2star", 0}, {"critical", 0}, {"normal", false}}));
  EXPECT_EQ(chart["histogram"], Json({{"binCount", 0}, {"bins", nullptr}, {"normal", nullptr}}));
  EXPECT_EQ(r.Body["groupCount"], 20);
  EXPECT_EQ(r.Body["trialsPerGroup"], 2);
  EXPECT_EQ(r.Body["reference"], 10);
  EXPECT_EQ(r.Body["schemeOk"], true);
  EXPECT_EQ(r.Body["stable"], false);
  bool w4 = false;
  for (const Json& s : r.Body["signals"]) {
    EXPECT_EQ(Keys(s), (std::vector<std::string>{"series", "rule", "desc", "indices"}));
    if (s["series"] == "X" && s["rule"] == "W4") w4 = true;
  }
  EXPECT_TRUE(w4) << r.Body["signals"].dump();

  // Under GOST the same run is a G2; no reference → no member.
  SaveConfig([](refdata::Config& c) { c.RuleSet = "GOST"; });
  auto gost = Post(kStability, {{"groups", StabilityGroups()}});
  ASSERT_EQ(gost.Status, 200);
  EXPECT_FALSE(gost.Body.contains("reference"));
  bool g2 = false;
  for (const Json& s : gost.Body["signals"]) g2 = g2 || s["rule"] == "G2";
  EXPECT_TRUE(g2);
}

TEST_F(MSAEndpoints, StableStudyHasNoSignals) {
  auto r = Post(kStability, {{"groups", {{1.0}, {1.1}, {1.0}, {1.1}}}});
  ASSERT_EQ(r.Status, 200) << r.Raw;
  EXPECT_EQ(r.Body["chart"]["chartType"], "XMR");
  EXPECT_EQ(r.Body["stable"], true);
  EXPECT_EQ(r.Body["signals"], Json::array());
  EXPECT_EQ(r.Body["schemeOk"], false);
}

TEST_F(MSAEndpoints, StabilityRefusals) {
  struct Case {
    Json Body;
    std::string_view Error;
  } cases[] = {
      {Json::object(), msa::ErrStabilityDims.Message},
      {{{"groups", {{1, 2}}}}, msa::ErrStabilityDims.Message},
      {{{"groups", {std::vector<double>(11, 1.0), std::vector<double>(11, 1.0)}}}, msa::ErrStabilityDims.Message},
      {{{"groups", {{1, 2}, {1}}}}, msa::ErrStabilityDims.Message},
  };
  for (const Case& c : cases) {
    auto e = Post(kStability, c.Body);
    EXPECT_EQ(e.Status, 422) << c.Body.dump();
    EXPECT_EQ(e.Body.value("error", ""), c.Error) << c.Body.dump();
  }
}

}  // namespace
