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
  int Status;
  std::string Body;
  std::string Allow;
};

// The process's configuration on a fresh database file, installed as at
// start-up (no configuration file to take over).
class ConfigAPI : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = store::Store::Open((folder.Path() / "spc.db").string());
    ASSERT_TRUE(opened.ok()) << opened.error().message();
    db = std::move(*opened);
    ASSERT_TRUE(refdata::UseBackend(std::make_shared<refdata::BackendOf<store::Store>>(*db)).ok());
  }

  static Answer Call(void (*handler)(http::ResponseWriter&, http::Request&), const char* method,
                     const std::string& target, std::string body = "") {
    http::Request r = http::Request::Make(method, target, std::move(body));
    http::BufferedResponse w;
    handler(w, r);
    return {w.Status(), w.Body(), w.HeaderFields().Get("Allow")};
  }
  static Answer Config(const char* method, std::string body = "") {
    return Call(api::ConfigHandler, method, "/api/config", std::move(body));
  }
  static Answer Next(const std::string& target, std::string body = "") {
    return Call(api::ProtocolNextHandler, "POST", target, std::move(body));
  }
  static std::string AnswerOf(const refdata::Config& c) { return *json::Write(refdata::ToJson(c)) + "\n"; }
  std::string StoredText() { return db->LoadJSON()->Text; }

  refdata::testing::ConfigFolder folder;
  std::unique_ptr<store::Store> db;
};

TEST_F(ConfigAPI, FirstStartServesAndStoresTheDefaultDocument) {
  Answer a = Config("GET");
  EXPECT_EQ(a.Status, 200);
  EXPECT_EQ(a.Body, AnswerOf(refdata::DefaultConfig()));
  EXPECT_NE(a.Body.find(R"("operators":[],)"), std::string::npos);
  EXPECT_EQ(StoredText(), *refdata::EncodeStored(refdata::DefaultConfig()));
}

TEST_F(ConfigAPI, PutOfAnEmptyObjectStoresTheNormalisedEmptyDocument) {
  Answer a = Config("PUT", "{}");
  ASSERT_EQ(a.Status, 200) << a.Body;
  refdata::Config want = refdata::DefaultConfig();
  want.Workshops.reset();
  want.Operators.reset();
  want.Units.reset();
  want.CapabilityThresholds = {0, 0, 0};
  EXPECT_EQ(a.Body, AnswerOf(want));
  EXPECT_NE(a.Body.find(R"({"workshops":null,"operators":null,"units":null,)"), std::string::npos);
  EXPECT_EQ(Config("GET").Body, a.Body);
  EXPECT_EQ(StoredText(), *refdata::EncodeStored(want));
}

TEST_F(ConfigAPI, PutAppliesTheBodyIgnoringUnknownMembersAndTrailingText) {
  Answer a = Config("PUT", R"({"workshops":["Цех 7"],"thresholds":{"excellent":2,"acceptable":1.5,"warning":1},)"
                           R"("protocolTemplate":" {NNN} ","ruleSet":"NELSON","colour":"red"} and more)");
  ASSERT_EQ(a.Status, 200) << a.Body;
  refdata::Config got = refdata::Load();
  EXPECT_EQ(got.Workshops, std::vector<std::string>{"Цех 7"});
  EXPECT_EQ(got.CapabilityThresholds.Excellent, 2);
  EXPECT_EQ(got.ProtocolTemplate, " {NNN} ");
  EXPECT_EQ(got.RuleSet, "NELSON");
  EXPECT_EQ(got.Grr.MinNdc, 5);
  EXPECT_EQ(a.Body, AnswerOf(got));
}

TEST_F(ConfigAPI, RefusedPutsAnswerTheirStatusAndStoreNothing) {
  const std::string before = StoredText();
  struct Case {
    std::string Body;
    int Status;
    std::string Error;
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
    Answer a = Config("PUT", c.Body);
    EXPECT_EQ(a.Status, c.Status) << c.Body.substr(0, 80);
    const std::string error = json::Json::parse(a.Body).value("error", "");
    EXPECT_EQ(error.rfind(c.Error, 0), 0u) << error;  // the parser's own description may follow
  }
  EXPECT_EQ(StoredText(), before);
}

TEST_F(ConfigAPI, OtherMethodsAnswer405) {
  for (const char* method : {"PATCH", "POST", "DELETE"}) {
    Answer a = Config(method, "{}");
    EXPECT_EQ(a.Status, 405);
    EXPECT_EQ(a.Body, "{\"error\":\"поддерживаются GET и PUT\"}\n");
    EXPECT_EQ(a.Allow, "GET, PUT");
  }
}

std::string ThisMonth(const char* prefix, const char* workshop, int64_t counter) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return refdata::FormatProtocolNo(prefix, workshop, local.tm_year + 1900, local.tm_mon + 1, counter);
}

std::string NumberAnswer(const std::string& number) { return "{\"number\":\"" + number + "\"}\n"; }

TEST_F(ConfigAPI, NextNumberTakesTheQueryKindOverTheBody) {
  Answer a = Next("/api/protocol/next?kind=MSA", R"({"workshop":" Цех 2 ","kind":"SPC"})");
  EXPECT_EQ(a.Status, 200);
  EXPECT_EQ(a.Body, NumberAnswer(ThisMonth("MSA-{ЦЕХ}-{ГГГГ}-{ММ}-{NNN}", "Цех 2", 1)));
  a = Next("/api/protocol/next?kind=", R"({"kind":" msa "})");
  EXPECT_EQ(a.Body, NumberAnswer(ThisMonth("MSA-{ЦЕХ}-{ГГГГ}-{ММ}-{NNN}", "", 2)));
  EXPECT_EQ(refdata::Load().ProtocolCounter, 0);
  EXPECT_EQ(refdata::LayOverText({}, StoredText()).ProtocolCounterMsa, 2);
}

TEST_F(ConfigAPI, NextNumberTreatsAnyFaultyBodyAsEmpty) {
  int64_t counter = 0;
  for (std::string body : {"", "not json", "[\"Цех 1\"]", R"({"workshop":5,"kind":true})", R"({"workshop":"Ц")"}) {
    Answer a = Next("/api/protocol/next", body);
    EXPECT_EQ(a.Status, 200) << body;
    EXPECT_EQ(a.Body, NumberAnswer(ThisMonth("SPC-{ЦЕХ}-{ГГГГ}-{ММ}-{NNN}", "", ++counter))) << body;
  }
  Answer a = Next("/api/protocol/next", R"({"workshop":"Ц","kind":"SPC","extra":[1]})");
  EXPECT_EQ(a.Body, NumberAnswer(ThisMonth("SPC-{ЦЕХ}-{ГГГГ}-{ММ}-{NNN}", "Ц", ++counter)));
}

TEST_F(ConfigAPI, NextNumberRefusals) {
  Answer a = Next("/api/protocol/next?kind=GRR", R"({"kind":"SPC"})");
  EXPECT_EQ(a.Status, 400);
  EXPECT_EQ(a.Body, "{\"error\":\"вид протокола должен быть SPC или MSA, получено \\\"GRR\\\"\"}\n");

  a = Call(api::ProtocolNextHandler, "GET", "/api/protocol/next");
  EXPECT_EQ(a.Status, 405);
  EXPECT_EQ(a.Body, "{\"error\":\"поддерживается только POST\"}\n");
  EXPECT_EQ(a.Allow, "POST");

  ASSERT_TRUE(db->Close().ok());
  a = Next("/api/protocol/next");
  EXPECT_EQ(a.Status, 500);
  EXPECT_EQ(refdata::Load().ProtocolCounter, 0) << "the counter is not advanced";
}

TEST_F(ConfigAPI, CountersLoweredByPutRepeatNumbers) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Next("/api/protocol/next").Status, 200);
  refdata::Config c = refdata::Load();
  EXPECT_EQ(c.ProtocolCounter, 3);
  c.ProtocolCounter = 1;
  ASSERT_EQ(Config("PUT", *json::Write(refdata::ToJson(c))).Status, 200);
  EXPECT_EQ(Next("/api/protocol/next").Body, NumberAnswer(ThisMonth("SPC-{ЦЕХ}-{ГГГГ}-{ММ}-{NNN}", "", 2)));
}

}  // namespace
