#include "api/run_lengths.h"

#include <gtest/gtest.h>

#include <string>

#include "endpoint.h"

namespace {

using api_test::Call;
using api_test::Json;
using api_test::Keys;
using api_test::Post;

const http::Handler kRunLengths = api::RunLengthsHandler;

TEST(RunLengthsEndpoint, AnswersBothFiguresOfEachKind) {
  struct Case {
    Json Body;
    double ARL0;
    double ARL1;
    double Tolerance;
  };
  const Case cases[] = {
      {{{"kind", "cusum"}, {"k", 0.5}, {"h", 5}}, 465.4, 10.38, 0.05},
      {{{"kind", "ewma"}, {"lambda", 1}, {"l", 3}}, 370.4, 43.89, 0.05},
      {{{"kind", "rules"}, {"ruleSet", "WE"}}, 91.75, 9.28, 0.005},
      // Members of another kind are ignored.
      {{{"kind", "rules"}, {"ruleSet", "NELSON"}, {"lambda", 7}}, 73.5, 9.7, 1},
  };
  for (const Case& c : cases) {
    auto r = Post(kRunLengths, c.Body);
    ASSERT_EQ(r.Status, 200) << c.Body.dump() << " " << r.Raw;
    EXPECT_EQ(Keys(r.Body), (std::vector<std::string>{"arl0", "arl1"}));
    EXPECT_NEAR(r.Body["arl0"].get<double>(), c.ARL0, c.Tolerance) << c.Body.dump();
    EXPECT_NEAR(r.Body["arl1"].get<double>(), c.ARL1, c.Tolerance) << c.Body.dump();
  }
}

TEST(RunLengthsEndpoint, RefusalsNameTheFault) {
  struct Case {
    std::string Body;
    int Status;
    std::string Error;
  };
  const Case cases[] = {
      {R"({"kind":"arl"})", 400, "неизвестный kind (ewma/cusum/rules)"},
      {R"({"kind":"ewma","lambda":0.2})", 422, "для kind ewma нужны lambda и l"},
      {R"({"kind":"cusum","h":5})", 422, "для kind cusum нужны k и h"},
      {R"({"kind":"ewma","lambda":0.01,"l":3})", 422, "compute: ARL EWMA — требуется 0,05 ≤ λ ≤ 1 и 0 < L ≤ 5"},
      {R"({"kind":"cusum","k":0.5,"h":11})", 422, "compute: ARL CUSUM — требуется 0 ≤ k ≤ 3 и 0 < h ≤ 10"},
      {R"({"kind":"cusum","k":2,"h":8})", 422,
       "compute: средняя длина серии больше 10⁹ точек — сигналов при таких параметрах практически не бывает"},
      {R"({"kind":"rules","ruleSet":"gost"})", 422, "compute: неизвестный набор правил (GOST, NELSON, WE)"},
      {R"({"kind":"cusum","k":"0.5","h":5})", 400, ""},
  };
  for (const Case& c : cases) {
    auto r = Call(kRunLengths, "POST", c.Body);
    EXPECT_EQ(r.Status, c.Status) << c.Body;
    if (!c.Error.empty()) {
      EXPECT_EQ(r.Body, Json({{"error", c.Error}})) << c.Body;
    }
  }
  EXPECT_EQ(Call(kRunLengths, "GET", "").Status, 405);
}

}  // namespace
