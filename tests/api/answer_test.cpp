#include "api/answer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "json/decode.h"
#include "refdata/numbering.h"
#include "store/errors.h"
#include "util/format.h"

namespace {

struct Item {
  std::string Name;
  double Value = 0;
  int64_t Count = 0;
};

util::Status DecodeItem(const json::Json& j, Item& out) {
  json::ObjectReader r(j);
  r.Field("name", out.Name);
  r.Field("value", out.Value);
  r.Field("count", out.Count);
  return r.Finish();
}

struct Answer {
  bool Ok;
  int Status;
  std::string Body;
};

Answer Decode(std::string body, Item& item) {
  http::Request r = http::Request::Make("POST", "/api/x", std::move(body));
  http::BufferedResponse w;
  bool ok = api::DecodeBody(w, r, [&](const json::Json& j) { return DecodeItem(j, item); });
  return {ok, w.Status(), w.Body()};
}

TEST(DecodeBody, FillsTheRecordAndIgnoresWhatFollowsTheFirstValue) {
  Item item;
  Answer a = Decode(R"({"name":"Диаметр","value":10.5} trailing garbage {)", item);
  EXPECT_TRUE(a.Ok);
  EXPECT_EQ(item.Name, "Диаметр");
  EXPECT_EQ(item.Value, 10.5);
}

TEST(DecodeBody, FaultsAnswer400WithTheCause) {
  struct Case {
    std::string Body;
    const char* Cause;  // part of the message after "неверный JSON: "
  } cases[] = {
      {"", "пустое тело запроса"},
      {"not json", "parse error"},
      {R"({"name":1})", "поле \"name\": ожидается строка, получено: число"},
      {R"({"value":"1"})", "поле \"value\": ожидается число"},
      {R"({"value":true})", "поле \"value\": ожидается число"},
      {R"({"name":"X","extra":1})", "неизвестное поле \"extra\""},
      {"[1,2]", "ожидается объект"},
      {R"({"count":9223372036854775808})", "поле \"count\": число вне диапазона целых"},
      {R"({"count":1.5})", "поле \"count\": ожидается целое число"},
      {std::string(api::kMaxBodyBytes + 1, ' '), "тело запроса больше 8388608 байт"},
      // Nesting is refused at the 65th level, before any more is built.
      {std::string(200000, '['), "вложенность массивов и объектов глубже 64 уровней"},
      {std::string(500000, '[') + std::string(500000, ']'), "вложенность массивов и объектов глубже 64 уровней"},
      {"{\"values\":[" + std::string(64, '[') + "]}", "вложенность массивов и объектов глубже 64 уровней"},
  };
  for (const Case& c : cases) {
    Item item;
    Answer a = Decode(c.Body, item);
    EXPECT_FALSE(a.Ok) << c.Body.substr(0, 40);
    EXPECT_EQ(a.Status, 400);
    EXPECT_EQ(a.Body.rfind("{\"error\":\"неверный JSON: ", 0), 0u) << a.Body;
    json::Json parsed = json::Json::parse(a.Body);
    EXPECT_NE(parsed["error"].get<std::string>().find(c.Cause), std::string::npos)
        << c.Body.substr(0, 40) << " → " << a.Body;
  }
}

TEST(DecodeBody, BodyOfExactlyTheCapIsRead) {
  std::string body = R"({"name":"a"})";
  body.resize(api::kMaxBodyBytes, ' ');
  Item item;
  EXPECT_TRUE(Decode(body, item).Ok);
}

TEST(WriteJSON, MembersInOrderShortestNumbersAndLineFeed) {
  json::Json v = json::Json::object();
  v["zeta"] = 0.1 + 0.2;
  v["alpha"] = 3.0;
  v["list"] = json::Json::array();
  v["tiny"] = 1e-7;
  v["big"] = 1e21;
  v["text"] = "Цех \"1\"\n";
  http::BufferedResponse w;
  api::WriteJSON(w, 201, v);
  EXPECT_EQ(w.Status(), 201);
  EXPECT_EQ(w.HeaderFields().Get("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(w.Body(),
            "{\"zeta\":0.30000000000000004,\"alpha\":3,\"list\":[],\"tiny\":1e-7,\"big\":1e+21,"
            "\"text\":\"Цех \\\"1\\\"\\n\"}\n");
}

TEST(WriteJSON, NonFiniteNumberIsAnEncodingFailure) {
  json::Json v = json::Json::object();
  v["cpk"] = std::nan("");
  http::BufferedResponse w;
  api::WriteJSON(w, 200, v);
  EXPECT_EQ(w.Status(), 500);
  EXPECT_EQ(w.Body(), R"({"error":"внутренняя ошибка кодирования ответа"})");
}

TEST(IDs, PathAndQuery) {
  struct Case {
    const char* Text;
    std::optional<int64_t> Want;
  } cases[] = {{"7", 7},
               {"0", std::nullopt},
               {"-3", std::nullopt},
               {"abc", std::nullopt},
               {"12x", std::nullopt},
               {"", std::nullopt},
               {"9223372036854775807", INT64_MAX},
               {"9223372036854775808", std::nullopt}};
  for (const Case& c : cases) {
    http::Request r = http::Request::Make("PUT", "/api/products/x");
    r.PathValues["id"] = c.Text;
    EXPECT_EQ(api::PathID(r), c.Want) << c.Text;
  }
  http::Request q = http::Request::Make("GET", "/api/sessions/draft?characteristicId=12&characteristicId=3");
  EXPECT_EQ(api::QueryID(q, "characteristicId"), 12);
  EXPECT_EQ(api::QueryID(q, "missing"), std::nullopt);
}

TEST(WriteStoreErr, ClassesMapToStatuses) {
  struct Case {
    util::Error Err;
    int Status;
  } cases[] = {
      {util::Errorf("товар 5: %w", util::Error(store::ErrNotFound)), 404},
      {util::Error(store::ErrInUse), 409},
      {util::Error(store::ErrDuplicateNo), 409},
      {util::Errorf("пользователь 3: %w", util::Error(store::ErrLastAdmin)), 409},
      {util::Error(store::ErrVoidReasonRequired), 422},
      {util::Errorf("восстановление: %w", util::Error(store::ErrNotBackup)), 422},
      {util::Error(refdata::ErrProtocolKind), 400},
      {util::Errorf("шаг: %v", util::Error(store::ErrNotFound)), 500},  // %v drops the class
      {util::Error("disk I/O error"), 500},
  };
  for (const Case& c : cases) {
    http::BufferedResponse w;
    api::WriteStoreErr(w, c.Err);
    EXPECT_EQ(w.Status(), c.Status) << c.Err.message();
    EXPECT_EQ(json::Json::parse(w.Body())["error"], c.Err.message());
  }
}

TEST(RequirePost, RefusesOtherMethodsWithAllow) {
  http::Request get = http::Request::Make("GET", "/api/compute");
  http::BufferedResponse w;
  EXPECT_FALSE(api::RequirePost(w, get));
  EXPECT_EQ(w.Status(), 405);
  EXPECT_EQ(w.HeaderFields().Get("Allow"), "POST");
  EXPECT_EQ(w.Body(), "{\"error\":\"поддерживается только POST\"}\n");
  http::Request post = http::Request::Make("POST", "/api/compute");
  http::BufferedResponse w2;
  EXPECT_TRUE(api::RequirePost(w2, post));
  EXPECT_FALSE(w2.WroteHeader());
}

TEST(ListJSON, EmptyListIsAnArrayAndErrorsGoThroughTheStoreMapping) {
  http::BufferedResponse w;
  api::ListJSON(w, util::Result<std::vector<int>>(std::vector<int>{}), [](int v) { return json::Json(v); });
  EXPECT_EQ(w.Body(), "[]\n");
  http::BufferedResponse w2;
  api::ListJSON(w2, util::Result<std::vector<int>>(util::Error(store::ErrNotFound)),
                [](int v) { return json::Json(v); });
  EXPECT_EQ(w2.Status(), 404);
}

TEST(StatusRecorder, RemembersTheFirstStatusAndForwards) {
  http::BufferedResponse inner;
  api::StatusRecorder rec(inner);
  EXPECT_EQ(rec.Status(), 200);
  api::WriteError(rec, 422, "нарушено правило");
  EXPECT_EQ(rec.Status(), 422);
  EXPECT_EQ(inner.Status(), 422);
  EXPECT_EQ(inner.Body(), "{\"error\":\"нарушено правило\"}\n");
}

TEST(Health, AnyMethod) {
  for (const char* m : {"GET", "POST", "DELETE"}) {
    http::Request r = http::Request::Make(m, "/api/health");
    http::BufferedResponse w;
    api::HealthHandler(w, r);
    EXPECT_EQ(w.Status(), 200);
    EXPECT_EQ(w.Body(), "{\"service\":\"spc-api\",\"status\":\"ok\"}\n");
  }
}

}  // namespace
