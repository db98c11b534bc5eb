#include "refdata/config.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "json/json.h"

namespace refdata {
namespace {

std::string stored(const Config& c) {
  auto text = EncodeStored(c);
  EXPECT_TRUE(text.ok()) << text.error().message();
  return text ? *text : std::string();
}

const char* const kDefaultText = R"({
  "workshops": [
    "Цех 1",
    "Цех 2",
    "Цех 3"
  ],
  "operators": [],
  "units": [
    "мм",
    "мкм",
    "°",
    "кг",
    "г"
  ],
  "thresholds": {
    "excellent": 1.67,
    "acceptable": 1.33,
    "warning": 1
  },
  "grr": {
    "acceptPct": 10,
    "conditionalPct": 30,
    "minNdc": 5
  },
  "eventTypes": [
    "Переналадка",
    "Смена оснастки",
    "Партия материала",
    "Ремонт оборудования",
    "Смена контролёра",
    "Другое"
  ],
  "protocolTemplate": "SPC-{ЦЕХ}-{ГГГГ}-{ММ}-{NNN}",
  "protocolCounter": 0,
  "protocolTemplateMsa": "MSA-{ЦЕХ}-{ГГГГ}-{ММ}-{NNN}",
  "protocolCounterMsa": 0,
  "ruleSet": "GOST",
  "signAuthorRole": "Инженер по качеству",
  "signCheckerRole": "Директор по качеству",
  "signCheckerName": ""
})";

TEST(ConfigEncoding, DefaultDocumentIsStoredIndentedInMemberOrder) { EXPECT_EQ(stored(DefaultConfig()), kDefaultText); }

TEST(ConfigEncoding, StoredTextReadsBackToTheSameDocument) {
  Config c = DefaultConfig();
  c.workshops = std::vector<std::string>{"Цех \"А\"\n", "x\\y"};
  c.units.reset();
  c.thresholds = {2.5, 1.25e-7, -3};
  c.protocolCounter = 9007199254740993;  // not exact as a double
  c.signCheckerName = "Иванов И. И.";
  const std::string text = stored(c);
  EXPECT_EQ(stored(LayOverText(Config{}, text)), text);
  EXPECT_EQ(LayOverText(Config{}, text).protocolCounter, 9007199254740993);
}

TEST(ConfigEncoding, EmptyDocumentHasNullListsAndEmptyEventTypes) {
  const std::string compact = *json::write(ToJson(Config{}));
  EXPECT_EQ(compact, R"({"workshops":null,"operators":null,"units":null,"thresholds":{"excellent":0,"acceptable":0,)"
                     R"("warning":0},"grr":{"acceptPct":0,"conditionalPct":0,"minNdc":0},"eventTypes":[],)"
                     R"("protocolTemplate":"","protocolCounter":0,"protocolTemplateMsa":"","protocolCounterMsa":0,)"
                     R"("ruleSet":"","signAuthorRole":"","signCheckerRole":"","signCheckerName":""})");
}

TEST(LayOverText, ReplacesListsWholeAndEntersThresholdsMemberByMember) {
  Config c = LayOverText(DefaultConfig(),
                         R"({"units":["мм"],"thresholds":{"excellent":2},"grr":{"minNdc":7},"ruleSet":"WE",)"
                         R"("workshops":null,"unknown":{"deep":[1,2]}})");
  EXPECT_EQ(c.units, std::vector<std::string>{"мм"});
  EXPECT_FALSE(c.workshops.has_value());
  EXPECT_EQ(c.thresholds.excellent, 2);
  EXPECT_EQ(c.thresholds.acceptable, 1.33);
  EXPECT_EQ(c.grr.acceptPct, 10);
  EXPECT_EQ(c.grr.minNdc, 7);
  EXPECT_EQ(c.ruleSet, "WE");
  EXPECT_EQ(c.eventTypes, DefaultConfig().eventTypes);
}

TEST(LayOverText, WrongTypedMembersKeepTheirValueWhileOthersApply) {
  Config c = LayOverText(DefaultConfig(),
                         R"({"workshops":"Цех 9","units":["мм",5],"thresholds":{"excellent":"2","warning":0.5},)"
                         R"("grr":7,"protocolCounter":1.5,"protocolCounterMsa":12,"ruleSet":["WE"],)"
                         R"("signCheckerName":"Петров"})");
  EXPECT_EQ(c.workshops, DefaultConfig().workshops);
  EXPECT_EQ(c.units, DefaultConfig().units);
  EXPECT_EQ(c.thresholds.excellent, 1.67);
  EXPECT_EQ(c.thresholds.warning, 0.5);
  EXPECT_EQ(c.grr.minNdc, 5);
  EXPECT_EQ(c.protocolCounter, 0);
  EXPECT_EQ(c.protocolCounterMsa, 12);
  EXPECT_EQ(c.ruleSet, "GOST");
  EXPECT_EQ(c.signCheckerName, "Петров");
}

TEST(LayOverText, TextThatIsNotOneJsonObjectChangesNothing) {
  for (const char* text : {"", "   ", "{\"ruleSet\":\"WE\"", "{\"ruleSet\":\"WE\"} trailing", "[1,2]", "null", "\"WE\"",
                           "{\"protocolCounter\":1e400}"}) {
    EXPECT_EQ(stored(LayOverText(DefaultConfig(), text)), kDefaultText) << text;
  }
}

TEST(DecodeRequest, StartsFromTheEmptyDocumentAndIgnoresUnknownMembers) {
  auto c = DecodeRequest(Json::parse(R"({"ruleSet":"NELSON","extra":1,"grr":{"acceptPct":5,"other":true}})"));
  ASSERT_TRUE(c.ok()) << c.error().message();
  EXPECT_EQ(c->ruleSet, "NELSON");
  EXPECT_EQ(c->grr.acceptPct, 5);
  EXPECT_EQ(c->grr.conditionalPct, 0);
  EXPECT_FALSE(c->workshops.has_value());
  EXPECT_TRUE(c->eventTypes.empty());
  EXPECT_TRUE(DecodeRequest(Json(nullptr)).ok());
}

TEST(DecodeRequest, WrongTypesAreRefusedNamingTheMember) {
  struct Case {
    const char* body;
    const char* error;
  } cases[] = {
      {R"([1])", "тело запроса: ожидается объект, получено: массив"},
      {R"({"workshops":"Цех 1"})", "поле \"workshops\": ожидается массив, получено: строка"},
      {R"({"operators":["Иванов",1]})", "поле \"operators[1]\": ожидается строка, получено: число"},
      {R"({"thresholds":[]})", "поле \"thresholds\": ожидается объект, получено: массив"},
      {R"({"thresholds":{"acceptable":"1"}})", "поле \"thresholds.acceptable\": ожидается число, получено: строка"},
      {R"({"grr":{"minNdc":2.5}})", "поле \"grr.minNdc\": ожидается целое число"},
      {R"({"protocolCounter":true})", "поле \"protocolCounter\": ожидается целое число, получено: логическое значение"},
      {R"({"protocolCounter":9223372036854775808})", "поле \"protocolCounter\": число вне диапазона целых"},
      {R"({"ruleSet":1})", "поле \"ruleSet\": ожидается строка, получено: число"},
  };
  for (const Case& c : cases) {
    auto r = DecodeRequest(Json::parse(c.body));
    ASSERT_FALSE(r.ok()) << c.body;
    EXPECT_EQ(r.error().message(), c.error) << c.body;
  }
}

Config valid() {
  Config c;
  c.thresholds = {1.67, 1.33, 1.0};
  c.grr = {10, 30, 5};
  return c;
}

TEST(Normalize, ValidationErrorsInTheirOrder) {
  struct Case {
    const char* name;
    void (*change)(Config&);
    const util::ErrorClass& error;
  } cases[] = {
      {"thresholds rise",
       [](Config& c) {
         c.thresholds = {1.33, 1.67, 1.0};
       },
       ErrThresholdsOrder},
      {"warning above acceptable",
       [](Config& c) {
         c.thresholds = {1.67, 1.0, 1.33};
       },
       ErrThresholdsOrder},
      {"order before GRR",
       [](Config& c) {
         c.thresholds = {0, 1, 0};
         c.grr = {0, 0, 1};
         c.ruleSet = "x";
       },
       ErrThresholdsOrder},
      {"acceptPct equals conditionalPct",
       [](Config& c) {
         c.grr = {30, 30, 5};
       },
       ErrGRRPercent},
      {"acceptPct zero",
       [](Config& c) {
         c.grr = {0, 30, 5};
       },
       ErrGRRPercent},
      {"percent before minNdc",
       [](Config& c) {
         c.grr = {-1, 30, 0};
       },
       ErrGRRPercent},
      {"minNdc zero",
       [](Config& c) {
         c.grr = {10, 30, 0};
       },
       ErrGRRMinNdc},
      {"minNdc before ruleSet",
       [](Config& c) {
         c.grr = {10, 30, -2};
         c.ruleSet = "x";
       },
       ErrGRRMinNdc},
      {"ruleSet lower case", [](Config& c) { c.ruleSet = "gost"; }, ErrRuleSet},
      {"ruleSet padded", [](Config& c) { c.ruleSet = " WE"; }, ErrRuleSet},
  };
  for (const Case& tc : cases) {
    Config c = valid();
    tc.change(c);
    auto r = Normalize(c);
    ASSERT_FALSE(r.ok()) << tc.name;
    EXPECT_TRUE(r.error().is(tc.error)) << tc.name << ": " << r.error().message();
    EXPECT_EQ(r.error().message(), tc.error.message) << tc.name;
  }
}

TEST(Normalize, EmptyDocumentGetsDefaultsExceptListsThresholdsAndCounters) {
  auto r = Normalize(Config{});
  ASSERT_TRUE(r.ok()) << r.error().message();
  Config want = DefaultConfig();
  want.workshops.reset();
  want.operators.reset();
  want.units.reset();
  want.thresholds = {0, 0, 0};
  EXPECT_EQ(stored(*r), stored(want));
}

TEST(Normalize, BlankTextsTakeDefaultsAndOthersStayAsSent) {
  Config c = valid();
  c.protocolTemplate = " \t ";
  c.protocolTemplateMsa = "  M-{NNN} ";
  c.signAuthorRole = "\u00a0";
  c.signCheckerRole = " Контролёр";
  c.ruleSet = "WE";
  c.protocolCounter = -4;
  c.operators = std::vector<std::string>{};
  auto r = Normalize(c);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->protocolTemplate, kDefaultProtocolTemplate);
  EXPECT_EQ(r->protocolTemplateMsa, "  M-{NNN} ");
  EXPECT_EQ(r->signAuthorRole, kDefaultSignAuthorRole);
  EXPECT_EQ(r->signCheckerRole, " Контролёр");
  EXPECT_EQ(r->ruleSet, "WE");
  EXPECT_EQ(r->protocolCounter, -4);
  EXPECT_EQ(r->operators, std::vector<std::string>{});
}

}  // namespace
}  // namespace refdata
