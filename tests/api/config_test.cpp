#include "api/config.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

#include "api/answer.h"
#include "refdata/cache.h"
#include "refdata/config.h"
#include "refdata/numbering.h"
#include "refdata/testing.h"
#include "store/store.h"

namespace {

struct Answer {
  int status;
  std::string body;
  std::string allow;
};

// The process's configuration on a fresh database file, installed as at
// start-up (no configuration file to take over).
class ConfigAPI : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = store::Store::Open((folder.path() / "spc.db").string());
    ASSERT_TRUE(opened.ok()) << opened.error().message();
    db = std::move(*opened);
    ASSERT_TRUE(refdata::UseBackend(std::make_shared<refdata::BackendOf<store::Store>>(*db)).ok());
  }

  static Answer call(void (*handler)(http::ResponseWriter&, http::Request&), const char* method,
                     const std::string& target, std::string body = "") {
    http::Request r = http::Request::make(method, target, std::move(body));
    http::BufferedResponse w;
    handler(w, r);
    return {w.status(), w.body(), w.headers().get("Allow")};
  }
  static Answer config(const char* method, std::string body = "") {
    return call(api::ConfigHandler, method, "/api/config", std::move(body));
  }
  static Answer next(const std::string& target, std::string body = "") {
    return call(api::ProtocolNextHandler, "POST", target, std::move(body));
  }
  static std::string answerOf(const refdata::Config& c) { return *json::write(refdata::ToJson(c)) + "\n"; }
  std::string storedText() { return db->LoadJSON()->text; }

  refdata::testing::ConfigFolder folder;
  std::unique_ptr<store::Store> db;
};

TEST_F(ConfigAPI, FirstStartServesAndStoresTheDefaultDocument) {
  Answer a = config("GET");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, answerOf(refdata::DefaultConfig()));
  EXPECT_NE(a.body.find(R"("operators":[],)"), std::string::npos);
  EXPECT_EQ(storedText(), *refdata::EncodeStored(refdata::DefaultConfig()));
}

TEST_F(ConfigAPI, PutOfAnEmptyObjectStoresTheNormalisedEmptyDocument) {
  Answer a = config("PUT", "{}");
  ASSERT_EQ(a.status, 200) << a.body;
  refdata::Config want = refdata::DefaultConfig();
  want.workshops.reset();
  want.operators.reset();
  want.units.reset();
  want.thresholds = {0, 0, 0};
  EXPECT_EQ(a.body, answerOf(want));
  EXPECT_NE(a.body.find(R"({"workshops":null,"operators":null,"units":null,)"), std::string::npos);
  EXPECT_EQ(config("GET").body, a.body);
  EXPECT_EQ(storedText(), *refdata::EncodeStored(want));
}

TEST_F(ConfigAPI, PutAppliesTheBodyIgnoringUnknownMembersAndTrailingText) {
  Answer a = config("PUT", R"({"workshops":["Цех 7"],"thresholds":{"excellent":2,"acceptable":1.5,"warning":1},)"
                           R"("protocolTemplate":" {NNN} ","ruleSet":"NELSON","colour":"red"} and more)");
  ASSERT_EQ(a.status, 200) << a.body;
  refdata::Config got = refdata::Load();
  EXPECT_EQ(got.workshops, std::vector<std::string>{"Цех 7"});
  EXPECT_EQ(got.thresholds.excellent, 2);
  EXPECT_EQ(got.protocolTemplate, " {NNN} ");
  EXPECT_EQ(got.ruleSet, "NELSON");
  EXPECT_EQ(got.grr.minNdc, 5);
  EXPECT_EQ(a.body, answerOf(got));
}

TEST_F(ConfigAPI, RefusedPutsAnswerTheirStatusAndStoreNothing) {
  const std::string before = storedText();
  struct Case {
    std::string body;
    int status;
    std::string error;
  } cases[] = {
      {"", 400, "неверный JSON: пустое тело запроса"},
      {"{\"ruleSet\":", 400, "неверный JSON: "},
      {"[]", 400, "неверный JSON: тело запроса: ожидается объект, получено: массив"},
      {R"({"grr":{"acceptPct":"10"}})", 400,
       R"(неверный JSON: поле "grr.acceptPct": ожидается число, получено: строка)"},
      {R"({"thresholds":{"excellent":1.33,"acceptable":1.67,"warning":1.0}})", 422,
       "пороги должны убывать: excellent ≥ acceptable ≥ warning"},
      {R"({"grr":{"acceptPct":30,"conditionalPct":30,"minNdc":5}})", 422, "пороги GRR: 0 < acceptPct < conditionalPct"},
      {R"({"grr":{"acceptPct":10,"conditionalPct":30,"minNdc":0}})", 422, "пороги GRR: minNdc ≥ 1"},
      {R"({"ruleSet":"gost"})", 422, "ruleSet должен быть GOST, NELSON или WE"},
      {std::string(api::kMaxConfigBodyBytes + 1, ' '), 400, "неверный JSON: тело запроса больше 67108864 байт"},
  };
  for (const Case& c : cases) {
    Answer a = config("PUT", c.body);
    EXPECT_EQ(a.status, c.status) << c.body.substr(0, 80);
    const std::string error = json::Json::parse(a.body).value("error", "");
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;  // the parser's own description may follow
  }
  EXPECT_EQ(storedText(), before);
}

TEST_F(ConfigAPI, OtherMethodsAnswer405) {
  for (const char* method : {"PATCH", "POST", "DELETE"}) {
    Answer a = config(method, "{}");
    EXPECT_EQ(a.status, 405);
    EXPECT_EQ(a.body, "{\"error\":\"поддерживаются GET и PUT\"}\n");
    EXPECT_EQ(a.allow, "GET, PUT");
  }
}

std::string thisMonth(const char* prefix, const char* workshop, int64_t counter) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return refdata::FormatProtocolNo(prefix, workshop, local.tm_year + 1900, local.tm_mon + 1, counter);
}

std::string numberAnswer(const std::string& number) { return "{\"number\":\"" + number + "\"}\n"; }

TEST_F(ConfigAPI, NextNumberTakesTheQueryKindOverTheBody) {
  Answer a = next("/api/protocol/next?kind=MSA", R"({"workshop":" Цех 2 ","kind":"SPC"})");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, numberAnswer(thisMonth("MSA-{ЦЕХ}-{ГГГГ}-{ММ}-{NNN}", "Цех 2", 1)));
  a = next("/api/protocol/next?kind=", R"({"kind":" msa "})");
  EXPECT_EQ(a.body, numberAnswer(thisMonth("MSA-{ЦЕХ}-{ГГГГ}-{ММ}-{NNN}", "", 2)));
  EXPECT_EQ(refdata::Load().protocolCounter, 0);
  EXPECT_EQ(refdata::LayOverText({}, storedText()).protocolCounterMsa, 2);
}

TEST_F(ConfigAPI, NextNumberTreatsAnyFaultyBodyAsEmpty) {
  int64_t counter = 0;
  for (std::string body : {"", "not json", "[\"Цех 1\"]", R"({"workshop":5,"kind":true})", R"({"workshop":"Ц")"}) {
    Answer a = next("/api/protocol/next", body);
    EXPECT_EQ(a.status, 200) << body;
    EXPECT_EQ(a.body, numberAnswer(thisMonth("SPC-{ЦЕХ}-{ГГГГ}-{ММ}-{NNN}", "", ++counter))) << body;
  }
  Answer a = next("/api/protocol/next", R"({"workshop":"Ц","kind":"SPC","extra":[1]})");
  EXPECT_EQ(a.body, numberAnswer(thisMonth("SPC-{ЦЕХ}-{ГГГГ}-{ММ}-{NNN}", "Ц", ++counter)));
}

TEST_F(ConfigAPI, NextNumberRefusals) {
  Answer a = next("/api/protocol/next?kind=GRR", R"({"kind":"SPC"})");
  EXPECT_EQ(a.status, 400);
  EXPECT_EQ(a.body, "{\"error\":\"вид протокола должен быть SPC или MSA, получено \\\"GRR\\\"\"}\n");

  a = call(api::ProtocolNextHandler, "GET", "/api/protocol/next");
  EXPECT_EQ(a.status, 405);
  EXPECT_EQ(a.body, "{\"error\":\"поддерживается только POST\"}\n");
  EXPECT_EQ(a.allow, "POST");

  ASSERT_TRUE(db->Close().ok());
  a = next("/api/protocol/next");
  EXPECT_EQ(a.status, 500);
  EXPECT_EQ(refdata::Load().protocolCounter, 0) << "the counter is not advanced";
}

TEST_F(ConfigAPI, CountersLoweredByPutRepeatNumbers) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(next("/api/protocol/next").status, 200);
  refdata::Config c = refdata::Load();
  EXPECT_EQ(c.protocolCounter, 3);
  c.protocolCounter = 1;
  ASSERT_EQ(config("PUT", *json::write(refdata::ToJson(c))).status, 200);
  EXPECT_EQ(next("/api/protocol/next").body, numberAnswer(thisMonth("SPC-{ЦЕХ}-{ГГГГ}-{ММ}-{NNN}", "", 2)));
}

}  // namespace
