#include "refdata/config.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "json/json.h"

namespace refdata {
namespace {

std::string Stored(const Config& c) {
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

TEST(ConfigEncoding, DefaultDocumentIsStoredIndentedInMemberOrder) { EXPECT_EQ(Stored(DefaultConfig()), kDefaultText); }

TEST(ConfigEncoding, StoredTextReadsBackToTheSameDocument) {
  Config c = DefaultConfig();
  c.Workshops = std::vector<std::string>{"Цех \"А\"\n", "x\\y"};
  c.Units.reset();
  c.CapabilityThresholds = {2.5, 1.25e-7, -3};
  c.ProtocolCounter = 9007199254740993;  // not exact as a double
  c.SignCheckerName = "Иванов И. И.";
  const std::string text = Stored(c);
  EXPECT_EQ(Stored(LayOverText(Config{}, text)), text);
  EXPECT_EQ(LayOverText(Config{}, text).ProtocolCounter, 9007199254740993);
}

TEST(ConfigEncoding, EmptyDocumentHasNullListsAndEmptyEventTypes) {
  const std::string compact = *json::Write(ToJson(Config{}));
  EXPECT_EQ(compact, R"({"workshops":null,"operators":null,"units":null,"thresholds":{"excellent":0,"acceptable":0,)"
                     R"("warning":0},"grr":{"acceptPct":0,"conditionalPct":0,"minNdc":0},"eventTypes":[],)"
                     R"("protocolTemplate":"","protocolCounter":0,"protocolTemplateMsa":"","protocolCounterMsa":0,)"
                     R"("ruleSet":"","signAuthorRole":"","signCheckerRole":"","signCheckerName":""})");
}

TEST(LayOverText, ReplacesListsWholeAndEntersThresholdsMemberByMember) {
  Config c = LayOverText(DefaultConfig(),
                         R"({"units":["мм"],"thresholds":{"excellent":2},"grr":{"minNdc":7},"ruleSet":"WE",)"
                         R"("workshops":null,"unknown":{"deep":[1,2]}})");
  EXPECT_EQ(c.Units, std::vector<std::string>{"мм"});
  EXPECT_FALSE(c.Workshops.has_value());
  EXPECT_EQ(c.CapabilityThresholds.Excellent, 2);
  EXPECT_EQ(c.CapabilityThresholds.Acceptable, 1.33);
  EXPECT_EQ(c.Grr.AcceptPct, 10);
  EXPECT_EQ(c.Grr.MinNdc, 7);
  EXPECT_EQ(c.RuleSet, "WE");
  EXPECT_EQ(c.EventTypes, DefaultConfig().EventTypes);
}

TEST(LayOverText, WrongTypedMembersKeepTheirValueWhileOthersApply) {
  Config c = LayOverText(DefaultConfig(),
                         R"({"workshops":"Цех 9","units":["мм",5],"thresholds":{"excellent":"2","warning":0.5},)"
                         R"("grr":7,"protocolCounter":1.5,"protocolCounterMsa":12,"ruleSet":["WE"],)"
                         R"("signCheckerName":"Петров"})");
  EXPECT_EQ(c.Workshops, DefaultConfig().Workshops);
  EXPECT_EQ(c.Units, DefaultConfig().Units);
  EXPECT_EQ(c.CapabilityThresholds.Excellent, 1.67);
  EXPECT_EQ(c.CapabilityThresholds.Warning, 0.5);
  EXPECT_EQ(c.Grr.MinNdc, 5);
  EXPECT_EQ(c.ProtocolCounter, 0);
  EXPECT_EQ(c.ProtocolCounterMsa, 12);
  EXPECT_EQ(c.RuleSet, "GOST");
  EXPECT_EQ(c.SignCheckerName, "Петров");
}

TEST(LayOverText, TextThatIsNotOneJsonObjectChangesNothing) {
  for (const char* text : {"", "   ", "{\"ruleSet\":\"WE\"", "{\"ruleSet\":\"WE\"} trailing", "[1,2]", "null", "\"WE\"",
                           "{\"protocolCounter\":1e400}"}) {
    EXPECT_EQ(Stored(LayOverText(DefaultConfig(), text)), kDefaultText) << text;
  }
}

TEST(DecodeRequest, StartsFromTheEmptyDocumentAndIgnoresUnknownMembers) {
  auto c = DecodeRequest(Json::parse(R"({"ruleSet":"NELSON","extra":1,"grr":{"acceptPct":5,"other":true}})"));
  ASSERT_TRUE(c.ok()) << c.error().message();
  EXPECT_EQ(c->RuleSet, "NELSON");
  EXPECT_EQ(c->Grr.AcceptPct, 5);
  EXPECT_EQ(c->Grr.ConditionalPct, 0);
  EXPECT_FALSE(c->Workshops.has_value());
  EXPECT_TRUE(c->EventTypes.empty());
  EXPECT_TRUE(DecodeRequest(Json(nullptr)).ok());
}

TEST(DecodeRequest, WrongTypesAreRefusedNamingTheMember) {
  struct Case {
    const char* Body;
    const char* Error;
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
    auto r = DecodeRequest(Json::parse(c.Body));
    ASSERT_FALSE(r.ok()) << c.Body;
    EXPECT_EQ(r.error().message(), c.Error) << c.Body;
  }
}

Config Valid() {
  Config c;
  c.CapabilityThresholds = {1.67, 1.33, 1.0};
  c.Grr = {10, 30, 5};
  return c;
}

TEST(Normalize, ValidationErrorsInTheirOrder) {
  struct Case {
    const char* Name;
    void (*Change)(Config&);
    const util::ErrorClass& Error;
  } cases[] = {
      {"thresholds rise",
       [](Config& c) {
         c.CapabilityThresholds = {1.33, 1.67, 1.0};
       },
       ErrThresholdsOrder},
      {"warning above acceptable",
       [](Config& c) {
         c.CapabilityThresholds = {1.67, 1.0, 1.33};
       },
       ErrThresholdsOrder},
      {"order before GRR",
       [](Config& c) {
         c.CapabilityThresholds = {0, 1, 0};
         c.Grr = {0, 0, 1};
         c.RuleSet = "x";
       },
       ErrThresholdsOrder},
      {"acceptPct equals conditionalPct",
       [](Config& c) {
         c.Grr = {30, 30, 5};
       },
       ErrGRRPercent},
      {"acceptPct zero",
       [](Config& c) {
         c.Grr = {0, 30, 5};
       },
       ErrGRRPercent},
      {"percent before minNdc",
       [](Config& c) {
         c.Grr = {-1, 30, 0};
       },
       ErrGRRPercent},
      {"minNdc zero",
       [](Config& c) {
         c.Grr = {10, 30, 0};
       },
       ErrGRRMinNdc},
      {"minNdc before ruleSet",
       [](Config& c) {
         c.Grr = {10, 30, -2};
         c.RuleSet = "x";
       },
       ErrGRRMinNdc},
      {"ruleSet lower case", [](Config& c) { c.RuleSet = "gost"; }, ErrRuleSet},
      {"ruleSet padded", [](Config& c) { c.RuleSet = " WE"; }, ErrRuleSet},
  };
  for (const Case& tc : cases) {
    Config c = Valid();
    tc.Change(c);
    auto r = Normalize(c);
    ASSERT_FALSE(r.ok()) << tc.Name;
    EXPECT_TRUE(r.error().Is(tc.Error)) << tc.Name << ": " << r.error().message();
    EXPECT_EQ(r.error().message(), tc.Error.Message) << tc.Name;
  }
}

TEST(Normalize, EmptyDocumentGetsDefaultsExceptListsThresholdsAndCounters) {
  auto r = Normalize(Config{});
  ASSERT_TRUE(r.ok()) << r.error().message();
  Config want = DefaultConfig();
  want.Workshops.reset();
  want.Operators.reset();
  want.Units.reset();
  want.CapabilityThresholds = {0, 0, 0};
  EXPECT_EQ(Stored(*r), Stored(want));
}

TEST(Normalize, BlankTextsTakeDefaultsAndOthersStayAsSent) {
  Config c = Valid();
  c.ProtocolTemplate = " \t ";
  c.ProtocolTemplateMsa = "  M-{NNN} ";
  c.SignAuthorRole = "\u00a0";
  c.SignCheckerRole = " Контролёр";
  c.RuleSet = "WE";
  c.ProtocolCounter = -4;
  c.Operators = std::vector<std::string>{};
  auto r = Normalize(c);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->ProtocolTemplate, kDefaultProtocolTemplate);
  EXPECT_EQ(r->ProtocolTemplateMsa, "  M-{NNN} ");
  EXPECT_EQ(r->SignAuthorRole, kDefaultSignAuthorRole);
  EXPECT_EQ(r->SignCheckerRole, " Контролёр");
  EXPECT_EQ(r->RuleSet, "WE");
  EXPECT_EQ(r->ProtocolCounter, -4);
  EXPECT_EQ(r->Operators, std::vector<std::string>{});
}

}  // namespace
}  // namespace refdata
