#include "api/msa.h"

#include <gtest/gtest.h>

#include "compute/errors.h"
#include "conclusion/conclusion.h"
#include "conclusion/texts.h"
#include "endpoint.h"
#include "msa/errors.h"
#include "msa/reference_study.h"

namespace {

using api_test::call;
using api_test::EndpointTest;
using api_test::Json;
using api_test::keys;
using api_test::post;
using api_test::saveConfig;

const http::Handler kGRR = api::MSAHandler;
const http::Handler kBias = api::BiasHandler;
const http::Handler kLinearity = api::LinearityHandler;
const http::Handler kType1 = api::Type1Handler;
const http::Handler kStability = api::StabilityHandler;

Json referenceData() { return Json(msa_test::referenceStudy()); }

using MSAEndpoints = EndpointTest;

TEST_F(MSAEndpoints, PostOnlyWithAllowHeader) {
  for (const http::Handler& h : {kGRR, kBias, kLinearity, kType1, kStability}) {
    auto r = call(h, "GET", "");
    EXPECT_EQ(r.status, 405);
    EXPECT_EQ(r.headers.get("Allow"), "POST");
    EXPECT_EQ(r.body, Json({{"error", "поддерживается только POST"}}));
  }
}

TEST_F(MSAEndpoints, BadBodiesAre400) {
  struct Case {
    http::Handler h;
    std::string body;
    std::string cause;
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
    auto r = call(c.h, "POST", c.body);
    EXPECT_EQ(r.status, 400) << c.body;
    std::string error = r.body.value("error", "");
    EXPECT_EQ(error.rfind("неверный JSON: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.cause), std::string::npos) << c.body << " → " << error;
  }
}

// The published reference study by the average-and-range method, without a
// tolerance and with the default thresholds 10 / 30 / 5.
TEST_F(MSAEndpoints, GRRReferenceStudyWithoutTolerance) {
  auto r = post(kGRR,
                {{"method", "ARM"}, {"data", referenceData()}, {"operatorNames", {"Иванов", "Петров", "Сидоров"}}});
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(
      keys(r.body),
      (std::vector<std::string>{
          "method",         "ev",         "av",     "int",           "grr",       "pv",       "tv",    "pctEv",
          "pctAv",          "pctInt",     "pctGrr", "pctPv",         "ndc",       "ndcFloor", "ndcOk", "verdictTv",
          "distinctValues", "resolution", "sheet",  "operatorNames", "conclusion"}));
  EXPECT_NEAR(r.body["pctGrr"].get<double>(), 26.678049841026672, 1e-9);
  EXPECT_NEAR(r.body["ev"].get<double>(), 0.20185666666666667, 1e-12);
  EXPECT_EQ(r.body["ndcFloor"], 5);
  EXPECT_EQ(r.body["ndcOk"], true);
  EXPECT_EQ(r.body["verdictTv"], "conditional");
  EXPECT_EQ(r.body["operatorNames"], Json({"Иванов", "Петров", "Сидоров"}));
  EXPECT_EQ(r.body["conclusion"], conclusion::ForGRR({r.body["pctGrr"].get<double>(), "conditional", 5, true,
                                                      std::string(conclusion::text::kBaseTotalVariation)}));

  const Json& sheet = r.body["sheet"];
  EXPECT_EQ(keys(sheet), (std::vector<std::string>{"parts",      "operators",     "trials",   "ops",   "partMeans",
                                                   "partRanges", "rBarBar",       "xBarBar",  "xDiff", "rp",
                                                   "d4",         "uclR",          "outOfCtl", "a2",    "uclX",
                                                   "lclX",       "partsOutsideX", "k1",       "k2",    "k3"}));
  EXPECT_EQ(sheet["ops"].size(), 3u);
  EXPECT_EQ(keys(sheet["ops"][0]),
            (std::vector<std::string>{"index", "label", "trials", "means", "ranges", "mean", "rangeAvg"}));
  EXPECT_EQ(sheet["ops"][1]["label"], "B");
  EXPECT_EQ(sheet["ops"][0]["trials"][0][0], 0.29);  // trial 1 of part 1 by A
  EXPECT_TRUE(sheet["outOfCtl"].is_array());
}

TEST_F(MSAEndpoints, GRRWithToleranceJoinsTwoTexts) {
  auto r = post(kGRR, {{"method", "ANOVA"}, {"data", referenceData()}, {"usl", 2.5}, {"lsl", -2.5}});
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_FALSE(r.body.contains("operatorNames"));
  ASSERT_TRUE(r.body.contains("pctGrrTol"));
  ASSERT_TRUE(r.body.contains("verdictTol"));
  // 100 · GRR / (5/6).
  EXPECT_NEAR(r.body["pctGrrTol"].get<double>(), 100 * r.body["grr"].get<double>() / (5.0 / 6), 1e-9);
  // The printed ANOVA table: the interaction is pooled, mean squares present.
  EXPECT_EQ(r.body["pooled"], true);
  EXPECT_EQ(r.body["int"], 0);
  for (const char* m : {"msParts", "msOperators", "msInteraction", "msError"}) EXPECT_TRUE(r.body.contains(m)) << m;
  EXPECT_NEAR(r.body["msParts"].get<double>(), 88.3619 / 9, 1e-4);
  std::vector<std::string> order = keys(r.body);
  auto at = [&](const char* k) { return std::find(order.begin(), order.end(), k) - order.begin(); };
  EXPECT_LT(at("verdictTv"), at("pctGrrTol"));
  EXPECT_LT(at("verdictTol"), at("msParts"));
  EXPECT_LT(at("msError"), at("pooled"));
  EXPECT_LT(at("pooled"), at("distinctValues"));

  std::string tv = conclusion::ForGRR({r.body["pctGrr"].get<double>(), r.body["verdictTv"], r.body["ndcFloor"],
                                       r.body["ndcOk"], std::string(conclusion::text::kBaseTotalVariation)});
  std::string tol = conclusion::ForGRR({r.body["pctGrrTol"].get<double>(), r.body["verdictTol"], r.body["ndcFloor"],
                                        r.body["ndcOk"], std::string(conclusion::text::kBaseTolerance)});
  EXPECT_EQ(r.body["conclusion"], conclusion::Join({tv, tol}));
}

// %GRR 26.68 and ndc 5: conditional and met under 10 / 30 / 5; acceptable
// and not met under 27 / 40 / 6.
TEST_F(MSAEndpoints, GRRIsRegradedWithTheConfiguredThresholds) {
  saveConfig([](refdata::Config& c) { c.grr = {27, 40, 6}; });
  auto r = post(kGRR, {{"method", "ARM"}, {"data", referenceData()}, {"usl", 2.5}, {"lsl", -2.5}});
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.body["verdictTv"], "acceptable");
  EXPECT_EQ(r.body["ndcOk"], false);
  EXPECT_EQ(r.body["verdictTol"], "conditional");  // 36.7 % of the tolerance, unacceptable under 30
  std::string text = r.body["conclusion"];
  EXPECT_NE(text.find("Критерий ndc ≥ 5 не выполнен (ndc = 5)"), std::string::npos) << text;
}

TEST_F(MSAEndpoints, InvalidStoredGRRThresholdsFallBackToTheFixedOnes) {
  for (const char* stored : {R"({"grr":{"acceptPct":0,"conditionalPct":40,"minNdc":3}})",
                             R"({"grr":{"acceptPct":40,"conditionalPct":40,"minNdc":3}})",
                             R"({"grr":{"acceptPct":27,"conditionalPct":40,"minNdc":0}})"}) {
    api_test::useStoredConfig(stored);
    auto t = api::grrThresholds();
    EXPECT_EQ(t.AcceptPct, 10) << stored;
    EXPECT_EQ(t.ConditionalPct, 30) << stored;
    EXPECT_EQ(t.MinNDC, 5) << stored;
    auto r = post(kGRR, {{"method", "ARM"}, {"data", referenceData()}});
    EXPECT_EQ(r.body["verdictTv"], "conditional") << stored;
  }
  api_test::useStoredConfig(R"({"grr":{"acceptPct":20,"conditionalPct":40,"minNdc":3}})");
  EXPECT_EQ(api::grrThresholds().MinNDC, 3);
}

TEST_F(MSAEndpoints, GRRRangeMethod) {
  std::vector<double> a = {0.85, 0.75, 1.00, 0.45, 0.50};
  std::vector<double> b = {0.80, 0.70, 0.95, 0.55, 0.60};
  auto r = post(kGRR,
                {{"method", "RANGE"}, {"a", a}, {"b", b}, {"usl", 1.5}, {"lsl", 0.5}, {"operatorNames", {"A", "B"}}});
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(keys(r.body),
            (std::vector<std::string>{"method", "rBar", "d2star", "grr", "pctGrrTol", "verdictTol", "operatorNames"}));
  EXPECT_NEAR(r.body["rBar"].get<double>(), 0.07, 1e-12);
  EXPECT_EQ(r.body["d2star"], 1.19);

  auto plain = post(kGRR, {{"method", "RANGE"}, {"a", a}, {"b", b}, {"operatorNames", Json::array()}});
  ASSERT_EQ(plain.status, 200);
  EXPECT_EQ(keys(plain.body), (std::vector<std::string>{"method", "rBar", "d2star", "grr"}));

  // The range share is re-graded too: 0.0588 / (1/6) = 35 % is conditional
  // under 10 / 40 / 5.
  saveConfig([](refdata::Config& c) { c.grr = {10, 40, 5}; });
  EXPECT_EQ(post(kGRR, {{"method", "RANGE"}, {"a", a}, {"b", b}, {"usl", 1.5}, {"lsl", 0.5}}).body["verdictTol"],
            "conditional");
}

TEST_F(MSAEndpoints, GRRRefusalsInTheirOrder) {
  std::vector<double> twelve(12, 1.0);
  std::vector<double> twelveB(12, 1.1);
  struct Case {
    Json body;
    int status;
    std::string_view error;
  } cases[] = {
      {{{"method", "ARM"}}, 422, "для ARM/ANOVA требуется data: [деталь][оператор][повтор]"},
      {{{"method", "ANOVA"}, {"data", Json::array()}, {"usl", 1}},
       422,
       "для ARM/ANOVA требуется data: [деталь][оператор][повтор]"},
      {{{"method", "ARM"}, {"data", referenceData()}, {"usl", 1}},
       422,
       "допуск задаётся парой USL+LSL либо не задаётся вовсе"},
      // The tolerance pair is checked before the method.
      {{{"method", "arm"}, {"lsl", 1}}, 422, "допуск задаётся парой USL+LSL либо не задаётся вовсе"},
      {{{"method", "arm"}, {"data", referenceData()}}, 400, "method: ARM, ANOVA или RANGE"},
      {Json::object(), 400, "method: ARM, ANOVA или RANGE"},
      {{{"method", "RANGE"}, {"a", twelve}, {"b", twelveB}}, 422, msa::ErrRangeD2Gap.message},
      {{{"method", "RANGE"}, {"a", {1}}, {"b", {1}}}, 422, msa::ErrRangeDims.message},
      {{{"method", "ARM"}, {"data", {{{1, 2}}}}}, 422, msa::ErrDims.message},
      {{{"method", "ANOVA"}, {"data", {{{1, 2}, {1, 2}}, {{1, 2}, {1, 2, 3}}}}}, 422, msa::ErrRagged.message},
      {{{"method", "ARM"}, {"data", Json(msa::StudyData(3, {{1, 1}, {1, 1}}))}}, 422, msa::ErrDegenerate.message},
      {{{"method", "ARM"}, {"data", referenceData()}, {"usl", 1}, {"lsl", 2}}, 422, msa::ErrTolerance.message},
  };
  for (const Case& c : cases) {
    auto r = post(kGRR, c.body);
    EXPECT_EQ(r.status, c.status) << c.body.dump();
    EXPECT_EQ(r.body.value("error", ""), c.error) << c.body.dump();
  }
}

TEST_F(MSAEndpoints, Bias) {
  auto r = post(kBias, {{"values", {10.01, 10.02, 10.03}}, {"reference", 10}});
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(keys(r.body), (std::vector<std::string>{"n", "mean", "bias", "sd", "se", "t", "tCrit", "ciLo", "ciHi",
                                                    "significant", "schemeOk"}));
  EXPECT_NEAR(r.body["bias"].get<double>(), 0.02, 1e-12);
  EXPECT_NEAR(r.body["t"].get<double>(), 3.4641, 1e-3);
  EXPECT_EQ(r.body["significant"], false);

  // Without a reference it is 0; all values equal give a null t.
  auto flat = post(kBias, {{"values", {0.1, 0.1}}, {"usl", 1}, {"lsl", -1}});
  ASSERT_EQ(flat.status, 200) << flat.raw;
  EXPECT_NEAR(flat.body["bias"].get<double>(), 0.1, 1e-15);
  EXPECT_TRUE(flat.body["t"].is_null());
  EXPECT_EQ(flat.body["significant"], true);
  EXPECT_NEAR(flat.body["pctBiasTol"].get<double>(), 5, 1e-12);

  struct Case {
    Json body;
    std::string_view error;
  } cases[] = {
      {{{"values", {1, 2}}, {"usl", 3}}, "допуск задаётся парой USL+LSL либо не задаётся вовсе"},
      {{{"values", {1}}}, msa::ErrBiasN.message},
      {{{"values", {1, 2}}, {"usl", 1}, {"lsl", 1}}, msa::ErrTolerance.message},
      {{{"values", {1e308, 1e308, -1e308}}}, msa::ErrOverflow.message},
  };
  for (const Case& c : cases) {
    auto e = post(kBias, c.body);
    EXPECT_EQ(e.status, 422) << c.body.dump();
    EXPECT_EQ(e.body.value("error", ""), c.error) << c.body.dump();
  }
}

TEST_F(MSAEndpoints, Linearity) {
  Json parts = Json::array();
  for (double ref : {2.0, 4.0, 6.0}) parts.push_back({{"reference", ref}, {"values", {ref, ref}}});
  auto r = post(kLinearity, {{"parts", parts}});
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(keys(r.body),
            (std::vector<std::string>{"n", "df", "slope", "intercept", "s", "seSlope", "seIntercept", "tSlope",
                                      "tIntercept", "tCrit", "linearityOk", "biasOk", "schemeOk", "partBias"}));
  EXPECT_EQ(r.body["n"], 6);
  EXPECT_EQ(r.body["tSlope"], 0);
  EXPECT_EQ(r.body["linearityOk"], true);
  EXPECT_EQ(r.body["partBias"], Json({0, 0, 0}));

  // Every point on a line with a slope: t of the slope cannot be formed.
  Json sloped = Json::array();
  for (double ref : {2.0, 4.0}) sloped.push_back({{"reference", ref}, {"values", {ref * 1.1, ref * 1.1}}});
  auto s = post(kLinearity, {{"parts", sloped}});
  ASSERT_EQ(s.status, 200) << s.raw;
  EXPECT_TRUE(s.body["tSlope"].is_null());

  struct Case {
    Json body;
    std::string_view error;
  } cases[] = {
      {Json::object(), msa::ErrLinParts.message},
      {{{"parts", {{{"reference", 1}, {"values", {1, 1}}}, {{"reference", 1}, {"values", {2}}}}}},
       msa::ErrLinParts.message},
      {{{"parts", {{{"reference", 1}, {"values", {1, 1}}}, {{"reference", 2}}}}}, msa::ErrLinEmpty.message},
  };
  for (const Case& c : cases) {
    auto e = post(kLinearity, c.body);
    EXPECT_EQ(e.status, 422) << c.body.dump();
    EXPECT_EQ(e.body.value("error", ""), c.error) << c.body.dump();
  }
}

TEST_F(MSAEndpoints, Type1) {
  auto r = post(kType1, {{"values", {10.02, 9.98, 10.0, 10.01, 9.99}},
                         {"reference", 10},
                         {"usl", 10.5},
                         {"lsl", 9.5},
                         {"k", 0},
                         {"l", -1}});
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(keys(r.body),
            (std::vector<std::string>{"n", "mean", "bias", "sd", "k", "l", "cg", "cgk", "cgOk", "cgkOk", "t", "tCrit",
                                      "biasSignificant", "schemeOk", "perfectRepeatability"}));
  EXPECT_EQ(r.body["k"], 0.2);
  EXPECT_EQ(r.body["l"], 6);
  EXPECT_NEAR(r.body["cg"].get<double>(), 0.2 / (6 * r.body["sd"].get<double>()), 1e-12);

  auto perfect = post(kType1, {{"values", {10.4, 10.4}}, {"reference", 10}, {"usl", 10.5}, {"lsl", 9.5}});
  ASSERT_EQ(perfect.status, 200) << perfect.raw;
  EXPECT_TRUE(perfect.body["cg"].is_null());
  EXPECT_TRUE(perfect.body["t"].is_null());
  EXPECT_EQ(perfect.body["perfectRepeatability"], true);
  EXPECT_EQ(perfect.body["cgkOk"], false);

  struct Case {
    Json body;
    std::string_view error;
  } cases[] = {
      {{{"values", {1, 2}}, {"usl", 3}}, "для исследования типа 1 допуск (USL+LSL) обязателен"},
      {{{"values", {1, 2}}, {"lsl", 3}}, "для исследования типа 1 допуск (USL+LSL) обязателен"},
      {{{"values", {1}}, {"usl", 3}, {"lsl", 0}}, msa::ErrType1N.message},
      {{{"values", {1, 2}}, {"usl", 0}, {"lsl", 3}}, msa::ErrTolerance.message},
  };
  for (const Case& c : cases) {
    auto e = post(kType1, c.body);
    EXPECT_EQ(e.status, 422) << c.body.dump();
    EXPECT_EQ(e.body.value("error", ""), c.error) << c.body.dump();
  }
}

// Twenty groups of two; the first eight group means lie above the centre line.
Json stabilityGroups() {
  Json groups = Json::array();
  for (int i = 0; i < 20; ++i) {
    double m = i < 8 ? 10.05 : (i % 2 ? 9.99 : 9.97);
    groups.push_back({m - 0.01, m + 0.01});
  }
  return groups;
}

TEST_F(MSAEndpoints, StabilityUnderTheConfiguredRuleSet) {
  saveConfig([](refdata::Config& c) { c.ruleSet = "WE"; });
  auto r = post(kStability, {{"groups", stabilityGroups()}, {"reference", 10}});
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(keys(r.body), (std::vector<std::string>{"chart", "groupCount", "trialsPerGroup", "reference", "schemeOk",
                                                    "stable", "signals"}));
  const Json& chart = r.body["chart"];
  EXPECT_EQ(chart["chartType"], "XR");
  for (const char* m : {"cp", "cpk", "pp", "ppk", "ppmExpected"}) EXPECT_TRUE(chart[m].is_null()) << m;
  EXPECT_EQ(chart["status"], "");
  EXPECT_FALSE(chart.contains("conclusion"));
  EXPECT_EQ(chart["normality"],
            Json({{"performed", false}, {"n", 0}, {"a2star", 0}, {"critical", 0}, {"normal", false}}));
  EXPECT_EQ(chart["histogram"], Json({{"binCount", 0}, {"bins", nullptr}, {"normal", nullptr}}));
  EXPECT_EQ(r.body["groupCount"], 20);
  EXPECT_EQ(r.body["trialsPerGroup"], 2);
  EXPECT_EQ(r.body["reference"], 10);
  EXPECT_EQ(r.body["schemeOk"], true);
  EXPECT_EQ(r.body["stable"], false);
  bool w4 = false;
  for (const Json& s : r.body["signals"]) {
    EXPECT_EQ(keys(s), (std::vector<std::string>{"series", "rule", "desc", "indices"}));
    if (s["series"] == "X" && s["rule"] == "W4") w4 = true;
  }
  EXPECT_TRUE(w4) << r.body["signals"].dump();

  // Under GOST the same run is a G2; no reference → no member.
  saveConfig([](refdata::Config& c) { c.ruleSet = "GOST"; });
  auto gost = post(kStability, {{"groups", stabilityGroups()}});
  ASSERT_EQ(gost.status, 200);
  EXPECT_FALSE(gost.body.contains("reference"));
  bool g2 = false;
  for (const Json& s : gost.body["signals"]) g2 = g2 || s["rule"] == "G2";
  EXPECT_TRUE(g2);
}

TEST_F(MSAEndpoints, StableStudyHasNoSignals) {
  auto r = post(kStability, {{"groups", {{1.0}, {1.1}, {1.0}, {1.1}}}});
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.body["chart"]["chartType"], "XMR");
  EXPECT_EQ(r.body["stable"], true);
  EXPECT_EQ(r.body["signals"], Json::array());
  EXPECT_EQ(r.body["schemeOk"], false);
}

TEST_F(MSAEndpoints, StabilityRefusals) {
  struct Case {
    Json body;
    std::string_view error;
  } cases[] = {
      {Json::object(), msa::ErrStabilityDims.message},
      {{{"groups", {{1, 2}}}}, msa::ErrStabilityDims.message},
      {{{"groups", {std::vector<double>(11, 1.0), std::vector<double>(11, 1.0)}}}, msa::ErrStabilityDims.message},
      {{{"groups", {{1, 2}, {1}}}}, msa::ErrStabilityDims.message},
  };
  for (const Case& c : cases) {
    auto e = post(kStability, c.body);
    EXPECT_EQ(e.status, 422) << c.body.dump();
    EXPECT_EQ(e.body.value("error", ""), c.error) << c.body.dump();
  }
}

}  // namespace
