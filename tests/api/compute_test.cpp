#include "api/compute.h"

#include <gtest/gtest.h>

#include <cmath>

#include "compute/errors.h"
#include "conclusion/conclusion.h"
#include "conclusion/texts.h"
#include "endpoint.h"

namespace {

using api_test::Call;
using api_test::EndpointTest;
using api_test::Json;
using api_test::Keys;
using api_test::Post;
using api_test::SaveConfig;

const http::Handler kCompute = api::ComputeHandler;

std::vector<std::string> RuleCodes(const Json& hits) {
  std::vector<std::string> out;
  for (const Json& h : hits) out.push_back(h["rule"]);
  return out;
}

using ComputeEndpoint = EndpointTest;

TEST_F(ComputeEndpoint, OtherMethodsAre405WithoutAllowHeader) {
  for (const char* method : {"GET", "PUT", "DELETE"}) {
    auto r = Call(kCompute, method, "");
    EXPECT_EQ(r.Status, 405) << method;
    EXPECT_EQ(r.Body, Json({{"error", "поддерживается только POST"}}));
    EXPECT_FALSE(r.HeaderFields.Has("Allow"));
  }
}

TEST_F(ComputeEndpoint, BadBodiesAre400) {
  struct Case {
    std::string Body;
    std::string Cause;
  } cases[] = {
      {"", "пустое тело запроса"},
      {"{", "parse error"},
      {R"({"chartType":"XMR","values":[1,2],"extra":1})", "неизвестное поле \"extra\""},
      {R"({"chartType":"XMR","values":"1,2"})", "поле \"values\": ожидается массив"},
      {R"({"chartType":"XR","subgroups":[[1,"2"]]})", "поле \"subgroups[0][1]\": ожидается число"},
      {R"({"chartType":"C","counts":[1,2.5]})", "поле \"counts[1]\": ожидается целое число"},
      {R"({"chartType":"NP","counts":[1,2],"sampleSize":true})", "поле \"sampleSize\""},
      {R"({"chartType":"XMR","values":[1,2],"tolerances":{"usl":1,"target":2}})",
       "неизвестное поле \"tolerances.target\""},
      {R"({"chartType":"XMR","values":[1,2],"tolerances":[1,2]})", "поле \"tolerances\": ожидается объект"},
      {R"({"chartType":"XMR","values":[1,2],"bins":1.5})", "поле \"bins\": ожидается целое число"},
      {R"({"chartType":7})", "поле \"chartType\": ожидается строка"},
  };
  for (const Case& c : cases) {
    auto r = Call(kCompute, "POST", c.Body);
    EXPECT_EQ(r.Status, 400) << c.Body;
    std::string error = r.Body.value("error", "");
    EXPECT_EQ(error.rfind("неверный JSON: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.Cause), std::string::npos) << c.Body << " → " << error;
  }
}

TEST_F(ComputeEndpoint, UnknownChartTypeIs400) {
  for (const char* type : {"xmr", "", "XBAR", "p"}) {
    auto r = Post(kCompute, {{"chartType", type}, {"values", {1, 2, 3}}});
    EXPECT_EQ(r.Status, 400) << type;
    EXPECT_EQ(r.Body["error"], "неизвестный chartType (XMR/XR/XS/MER/P/NP/C/U)");
  }
  auto absent = Post(kCompute, {{"values", {1, 2, 3}}});
  EXPECT_EQ(absent.Status, 400);
}

TEST_F(ComputeEndpoint, ChartErrorsAre422WithTheirText) {
  struct Case {
    Json Body;
    const util::ErrorClass& Err;
  } cases[] = {
      {{{"chartType", "XMR"}, {"values", {1}}}, compute::ErrTooFewValues},
      {{{"chartType", "XR"}}, compute::ErrEmptyInput},
      {{{"chartType", "XR"}, {"subgroups", {{1, 2, 3}, {1, 2}}}}, compute::ErrUnsupportedN},
      {{{"chartType", "MER"}, {"subgroups", {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}}}, compute::ErrUnsupportedN},
      {{{"chartType", "XS"}, {"subgroups", {std::vector<double>(26, 1.0)}}}, compute::ErrUnsupportedNXS},
      {{{"chartType", "P"}, {"counts", {1, 2}}}, compute::ErrAttrSizes},
      {{{"chartType", "NP"}, {"counts", {1, 2}}}, compute::ErrAttrSizes},
      {{{"chartType", "C"}, {"counts", {1}}}, compute::ErrAttrTooFew},
      {{{"chartType", "U"}, {"counts", {1, -2}}, {"sampleSizes", {1, 1}}}, compute::ErrAttrNegative},
      {{{"chartType", "P"}, {"counts", {6, 1}}, {"sampleSizes", {5, 5}}}, compute::ErrAttrOverCount},
  };
  for (const Case& c : cases) {
    auto r = Post(kCompute, c.Body);
    EXPECT_EQ(r.Status, 422) << c.Body.dump();
    EXPECT_EQ(r.Body["error"], c.Err.Message) << c.Body.dump();
  }
}

// All values equal inside the tolerance: σ̂ = 0, the five capability figures
// are infinite or NaN and go out as null; Cpk = +Inf grades "excellent".
TEST_F(ComputeEndpoint, ZeroSpreadSendsNullCapabilityInTheRecordOrder) {
  auto r = Post(kCompute, {{"chartType", "XMR"}, {"values", {10, 10, 10}}, {"tolerances", {{"usl", 11}, {"lsl", 9}}}});
  ASSERT_EQ(r.Status, 200) << r.Raw;
  EXPECT_EQ(Keys(r.Body),
            (std::vector<std::string>{"chartType",    "n",           "xValues",   "xBar",      "uclX",
                                      "lclX",         "rValues",     "rBar",      "uclR",      "lclR",
                                      "rLabel",       "sigmaHat",    "cp",        "cpk",       "pp",
                                      "ppk",          "ppmExpected", "normality", "status",    "outOfLimitsX",
                                      "outOfLimitsR", "histogram",   "ruleHitsX", "ruleHitsR", "conclusion"}));
  EXPECT_EQ(r.Body["sigmaHat"], 0);
  for (const char* m : {"cp", "cpk", "pp", "ppk", "ppmExpected", "lclR"}) EXPECT_TRUE(r.Body[m].is_null()) << m;
  EXPECT_EQ(r.Body["status"], "excellent");
  EXPECT_EQ(r.Body["rLabel"], "MR");
  EXPECT_EQ(r.Body["outOfLimitsX"], Json::array());
  EXPECT_EQ(r.Body["ruleHitsX"], Json::array());
  EXPECT_EQ(r.Body["ruleHitsR"], Json::array());
  EXPECT_EQ(r.Body["normality"], Json({{"performed", false},
                                       {"n", 3},
                                       {"a2star", 0},
                                       {"critical", 0.752},
                                       {"normal", true},
                                       {"note", "N < 8 — критерий нормальности не применяется (ТЗ §4.12)"}}));
  EXPECT_EQ(r.Body["histogram"],
            Json({{"binCount", 1}, {"bins", {{{"lo", 9.5}, {"hi", 10.5}, {"count", 3}}}}, {"normal", nullptr}}));
  EXPECT_EQ(r.Body["conclusion"],
            conclusion::Join({std::string(conclusion::text::kCpkUndefined), conclusion::ForStability(0, 0)}));
}

// σ̂ = 0 with a Cpk that is −Inf (mean above the tolerance): graded
// "critical"; without a tolerance there is no grade at all.
TEST_F(ComputeEndpoint, UndefinedOrMinusInfiniteCpkIsCritical) {
  struct Case {
    Json Body;
    std::string_view Capability;
    std::string Status;
  } cases[] = {
      {{{"chartType", "XMR"}, {"values", {0, 0, 0}}}, conclusion::text::kNoTolerance, ""},
      {{{"chartType", "XMR"}, {"values", {5, 5, 5}}, {"tolerances", {{"usl", 4}, {"lsl", 3}}}},
       conclusion::text::kCpkUndefined,
       "critical"},
  };
  for (const Case& c : cases) {
    auto r = Post(kCompute, c.Body);
    ASSERT_EQ(r.Status, 200) << r.Raw;
    EXPECT_TRUE(r.Body["cpk"].is_null()) << c.Body.dump();
    EXPECT_EQ(r.Body["status"], c.Status) << c.Body.dump();
    std::string text = r.Body["conclusion"];
    EXPECT_EQ(text.rfind(std::string(c.Capability), 0), 0u) << text;
  }
}

// No tolerance, or USL ≤ LSL: the chart without any capability figure and
// without a grade.
TEST_F(ComputeEndpoint, WithoutToleranceTheConclusionSaysSo) {
  for (const Json& tol : {Json(), Json({{"usl", 2}, {"lsl", 3}}), Json({{"usl", nullptr}, {"lsl", nullptr}})}) {
    Json body = {{"chartType", "XR"}, {"subgroups", {{1, 2, 3}, {2, 3, 5}, {1, 1, 2}}}};
    if (!tol.is_null()) body["tolerances"] = tol;
    auto r = Post(kCompute, body);
    ASSERT_EQ(r.Status, 200) << r.Raw;
    for (const char* m : {"cp", "cpk", "pp", "ppk", "ppmExpected"}) EXPECT_TRUE(r.Body[m].is_null()) << m << tol;
    EXPECT_EQ(r.Body["status"], "") << tol;
    EXPECT_TRUE(r.Body["normality"]["performed"]) << tol;
  }
  auto r = Post(kCompute, {{"chartType", "XR"}, {"subgroups", {{1, 2, 3}, {2, 3, 5}, {1, 1, 2}}}});
  ASSERT_EQ(r.Status, 200) << r.Raw;
  EXPECT_EQ(r.Body["n"], 3);
  EXPECT_EQ(r.Body["rLabel"], "R");
  std::string text = r.Body["conclusion"];
  EXPECT_EQ(text.rfind("Границы допуска USL/LSL не заданы, поэтому индекс воспроизводимости Cpk не определён.", 0), 0u);
  // 9 values: Sturges gives ⌈log₂9 + 1⌉ = 5 bins, with the normal curve.
  EXPECT_EQ(r.Body["histogram"]["binCount"], 5);
  EXPECT_EQ(r.Body["histogram"]["normal"].size(), 65u);
}

TEST_F(ComputeEndpoint, EverySubgroupChartAnswers) {
  struct Case {
    const char* Type;
    const char* RLabel;
    double XBar;
  } cases[] = {{"XR", "R", 4}, {"XS", "S", 4}, {"MER", "R", 3}};
  for (const Case& c : cases) {
    auto r = Post(kCompute, {{"chartType", c.Type}, {"subgroups", {{1, 2, 4, 9}, {1, 2, 4, 9}}}, {"bins", 3}});
    ASSERT_EQ(r.Status, 200) << c.Type << r.Raw;
    EXPECT_EQ(r.Body["chartType"], c.Type);
    EXPECT_EQ(r.Body["rLabel"], c.RLabel);
    EXPECT_DOUBLE_EQ(r.Body["xBar"].get<double>(), c.XBar) << c.Type;
    EXPECT_EQ(r.Body["histogram"]["binCount"], 3);
  }
}

// Cpk of the alternating series 9.9, 10.1, … against 9 … 11 is
// 1 / (3 · 0.2/1.128) ≈ 1.88.
TEST_F(ComputeEndpoint, StatusAndConclusionFollowTheConfiguredThresholds) {
  std::vector<double> values;
  for (int i = 0; i < 10; ++i) values.push_back(i % 2 ? 10.1 : 9.9);
  Json body = {{"chartType", "XMR"}, {"values", values}, {"tolerances", {{"nominal", 10}, {"usl", 11}, {"lsl", 9}}}};

  auto before = Post(kCompute, body);
  ASSERT_EQ(before.Status, 200) << before.Raw;
  EXPECT_NEAR(before.Body["cpk"].get<double>(), 1.88, 0.005);
  EXPECT_EQ(before.Body["status"], "excellent");

  SaveConfig([](refdata::Config& c) { c.CapabilityThresholds = {2.5, 2.0, 1.5}; });
  auto after = Post(kCompute, body);
  ASSERT_EQ(after.Status, 200);
  EXPECT_EQ(after.Body["status"], "warning");
  std::string text = after.Body["conclusion"];
  EXPECT_EQ(text.rfind(std::string(conclusion::text::kCpkWarning), 0), 0u) << text;

  SaveConfig([](refdata::Config& c) { c.CapabilityThresholds = {1.9, 1.88, 1.0}; });
  EXPECT_EQ(Post(kCompute, body).Body["status"], "acceptable");
}

// Nine points above the centre line, then nine below, each pair 0.1 apart.
TEST_F(ComputeEndpoint, RuleHitsFollowTheConfiguredRuleSet) {
  std::vector<double> values;
  for (int i = 0; i < 9; ++i) values.push_back(i % 2 ? 10.2 : 10.1);
  for (int i = 0; i < 9; ++i) values.push_back(i % 2 ? 9.8 : 9.9);
  Json body = {{"chartType", "XMR"}, {"values", values}, {"tolerances", {{"usl", 11}, {"lsl", 9}}}};

  struct Case {
    const char* RuleSet;  // as saved
    std::vector<std::string> X;
  } cases[] = {
      {"GOST", {"G2"}},
      {"WE", {"W4", "W2", "W3"}},
      {"NELSON", {"N2", "N5", "N6", "N8"}},
  };
  for (const Case& c : cases) {
    SaveConfig([&](refdata::Config& cfg) { cfg.RuleSet = c.RuleSet; });
    auto r = Post(kCompute, body);
    ASSERT_EQ(r.Status, 200) << r.Raw;
    EXPECT_EQ(RuleCodes(r.Body["ruleHitsX"]), c.X) << c.RuleSet;
    for (const std::string& code : RuleCodes(r.Body["ruleHitsR"])) EXPECT_EQ(code[0], c.RuleSet[0]) << c.RuleSet;
    // Rules are counted once each in the stability part of the conclusion.
    int beyond = static_cast<int>(r.Body["outOfLimitsX"].size() + r.Body["outOfLimitsR"].size());
    int rules = static_cast<int>(r.Body["ruleHitsX"].size() + r.Body["ruleHitsR"].size());
    std::string text = r.Body["conclusion"];
    EXPECT_NE(text.find(conclusion::ForStability(beyond, rules)), std::string::npos) << c.RuleSet;
  }
  // The R chart runs only the non-zone rules.
  SaveConfig([](refdata::Config& cfg) { cfg.RuleSet = "NELSON"; });
  for (const std::string& code : RuleCodes(Post(kCompute, body).Body["ruleHitsR"]))
    EXPECT_TRUE(code == "N2" || code == "N3" || code == "N4") << code;
}

TEST_F(ComputeEndpoint, UnknownStoredRuleSetActsAsGOST) {
  api_test::UseStoredConfig(R"({"ruleSet":"nelson"})");
  std::vector<double> values(8, 10.0);
  values.push_back(9.0);
  auto r = Post(kCompute, {{"chartType", "XMR"}, {"values", values}});
  ASSERT_EQ(r.Status, 200);
  EXPECT_EQ(RuleCodes(r.Body["ruleHitsX"]), std::vector<std::string>{"G2"});
}

TEST_F(ComputeEndpoint, AttributeAnswerHasExactlyTheChartAndTheConclusion) {
  auto r = Post(kCompute, {{"chartType", "P"},
                           {"counts", {1, 2}},
                           {"sampleSizes", {50, 100}},
                           {"values", {1}},
                           {"tolerances", {{"usl", 1}}}});
  ASSERT_EQ(r.Status, 200) << r.Raw;
  EXPECT_EQ(Keys(r.Body), (std::vector<std::string>{"attribute", "conclusion"}));
  const Json& a = r.Body["attribute"];
  EXPECT_EQ(Keys(a), (std::vector<std::string>{"chartType", "points", "cl", "ucl", "lcl", "capabilityP", "outOfLimits",
                                               "ruleHits"}));
  EXPECT_EQ(a["lcl"], Json::array({nullptr, nullptr}));
  EXPECT_EQ(a["outOfLimits"], Json::array());
  EXPECT_EQ(a["ruleHits"], Json::array());
  EXPECT_EQ(r.Body["conclusion"],
            "Средний уровень несоответствий: p̄ = 0,0200. Выборок за контрольными границами нет — процесс "
            "статистически управляем.");
}

TEST_F(ComputeEndpoint, AttributeChartsUseTheirSymbolAndRules) {
  struct Case {
    Json Body;
    const char* Symbol;
  } cases[] = {
      {{{"chartType", "NP"}, {"counts", {1, 2, 1}}, {"sampleSize", 50}}, "p̄ ="},
      {{{"chartType", "U"}, {"counts", {7, 3}}, {"sampleSizes", {2, 2}}}, "ū ="},
      {{{"chartType", "C"}, {"counts", {5, 5, 5, 5, 5, 5, 5, 1, 1, 1, 1, 1, 1, 1}}}, "c̄ ="},
  };
  for (const Case& c : cases) {
    auto r = Post(kCompute, c.Body);
    ASSERT_EQ(r.Status, 200) << r.Raw;
    std::string text = r.Body["conclusion"];
    EXPECT_NE(text.find(c.Symbol), std::string::npos) << text;
  }
  // The c chart with c̄ = 3: its adequacy warning, and G2 on both halves
  // around the centre line.
  auto c = Post(kCompute, cases[2].Body);
  EXPECT_TRUE(c.Body["attribute"].contains("adequacyMsg"));
  EXPECT_EQ(c.Body["attribute"]["ruleHits"],
            Json::array(
                {{{"rule", "G2"}, {"desc", "7 подряд по одну сторону от CL (ГОСТ Р 51814.3)"}, {"indices", {6, 13}}}}));
}

// Inputs at the edge of the number range: an answer that cannot be encoded
// ends in the encoding failure, never in a partial or wrong body.
TEST_F(ComputeEndpoint, OverflowingFiguresAnswer500) {
  auto r = Post(kCompute, {{"chartType", "XMR"}, {"values", {1e308, -1e308}}});
  EXPECT_EQ(r.Status, 500);
  EXPECT_EQ(r.Raw, R"({"error":"внутренняя ошибка кодирования ответа"})");
}

TEST_F(ComputeEndpoint, ExtremeButValidRequestsAnswer) {
  // Bins past the int range are capped by the histogram.
  auto bins = Post(kCompute, {{"chartType", "XMR"}, {"values", {1, 2, 3}}, {"bins", 9000000000000000000LL}});
  EXPECT_EQ(bins.Status, 200);
  EXPECT_EQ(bins.Body["histogram"]["binCount"], 10000);
  // Counts near the integer limit are summed exactly.
  auto counts = Post(kCompute, {{"chartType", "C"}, {"counts", {INT64_MAX, INT64_MAX}}});
  EXPECT_EQ(counts.Status, 200) << counts.Raw;
  auto negative = Post(kCompute, {{"chartType", "XMR"}, {"values", {1, 2}}, {"bins", -5}});
  EXPECT_EQ(negative.Status, 200);
}

}  // namespace
