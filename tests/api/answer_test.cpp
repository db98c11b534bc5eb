#include "api/answer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "json/decode.h"
#include "refdata/numbering.h"
#include "store/errors.h"
#include "util/format.h"

namespace {

struct Item {
  std::string name;
  double value = 0;
  int64_t count = 0;
};

util::Status decodeItem(const json::Json& j, Item& out) {
  json::ObjectReader r(j);
  r.field("name", out.name);
  r.field("value", out.value);
  r.field("count", out.count);
  return r.finish();
}

struct Answer {
  bool ok;
  int status;
  std::string body;
};

Answer decode(std::string body, Item& item) {
  http::Request r = http::Request::make("POST", "/api/x", std::move(body));
  http::BufferedResponse w;
  bool ok = api::decodeBody(w, r, [&](const json::Json& j) { return decodeItem(j, item); });
  return {ok, w.status(), w.body()};
}

TEST(DecodeBody, FillsTheRecordAndIgnoresWhatFollowsTheFirstValue) {
  Item item;
  Answer a = decode(R"({"name":"Диаметр","value":10.5} trailing garbage {)", item);
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(item.name, "Диаметр");
  EXPECT_EQ(item.value, 10.5);
}

TEST(DecodeBody, FaultsAnswer400WithTheCause) {
  struct Case {
    std::string body;
    const char* cause;  // part of the message after "неверный JSON: "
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
    Answer a = decode(c.body, item);
    EXPECT_FALSE(a.ok) << c.body.substr(0, 40);
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.body.rfind("{\"error\":\"неверный JSON: ", 0), 0u) << a.body;
    json::Json parsed = json::Json::parse(a.body);
    EXPECT_NE(parsed["error"].get<std::string>().find(c.cause), std::string::npos)
        << c.body.substr(0, 40) << " → " << a.body;
  }
}

TEST(DecodeBody, BodyOfExactlyTheCapIsRead) {
  std::string body = R"({"name":"a"})";
  body.resize(api::kMaxBodyBytes, ' ');
  Item item;
  EXPECT_TRUE(decode(body, item).ok);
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
  api::writeJSON(w, 201, v);
  EXPECT_EQ(w.status(), 201);
  EXPECT_EQ(w.headers().get("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(w.body(),
            "{\"zeta\":0.30000000000000004,\"alpha\":3,\"list\":[],\"tiny\":1e-7,\"big\":1e+21,"
            "\"text\":\"Цех \\\"1\\\"\\n\"}\n");
}

TEST(WriteJSON, NonFiniteNumberIsAnEncodingFailure) {
  json::Json v = json::Json::object();
  v["cpk"] = std::nan("");
  http::BufferedResponse w;
  api::writeJSON(w, 200, v);
  EXPECT_EQ(w.status(), 500);
  EXPECT_EQ(w.body(), R"({"error":"внутренняя ошибка кодирования ответа"})");
}

TEST(IDs, PathAndQuery) {
  struct Case {
    const char* text;
    std::optional<int64_t> want;
  } cases[] = {{"7", 7},
               {"0", std::nullopt},
               {"-3", std::nullopt},
               {"abc", std::nullopt},
               {"12x", std::nullopt},
               {"", std::nullopt},
               {"9223372036854775807", INT64_MAX},
               {"9223372036854775808", std::nullopt}};
  for (const Case& c : cases) {
    http::Request r = http::Request::make("PUT", "/api/products/x");
    r.pathValues["id"] = c.text;
    EXPECT_EQ(api::pathID(r), c.want) << c.text;
  }
  http::Request q = http::Request::make("GET", "/api/sessions/draft?characteristicId=12&characteristicId=3");
  EXPECT_EQ(api::queryID(q, "characteristicId"), 12);
  EXPECT_EQ(api::queryID(q, "missing"), std::nullopt);
}

TEST(WriteStoreErr, ClassesMapToStatuses) {
  struct Case {
    util::Error err;
    int status;
  } cases[] = {
      {util::errorf("товар 5: %w", util::Error(store::ErrNotFound)), 404},
      {util::Error(store::ErrInUse), 409},
      {util::Error(store::ErrDuplicateNo), 409},
      {util::errorf("пользователь 3: %w", util::Error(store::ErrLastAdmin)), 409},
      {util::Error(store::ErrVoidReasonRequired), 422},
      {util::errorf("восстановление: %w", util::Error(store::ErrNotBackup)), 422},
      {util::Error(refdata::ErrProtocolKind), 400},
      {util::errorf("шаг: %v", util::Error(store::ErrNotFound)), 500},  // %v drops the class
      {util::Error("disk I/O error"), 500},
  };
  for (const Case& c : cases) {
    http::BufferedResponse w;
    api::writeStoreErr(w, c.err);
    EXPECT_EQ(w.status(), c.status) << c.err.message();
    EXPECT_EQ(json::Json::parse(w.body())["error"], c.err.message());
  }
}

TEST(RequirePost, RefusesOtherMethodsWithAllow) {
  http::Request get = http::Request::make("GET", "/api/compute");
  http::BufferedResponse w;
  EXPECT_FALSE(api::requirePost(w, get));
  EXPECT_EQ(w.status(), 405);
  EXPECT_EQ(w.headers().get("Allow"), "POST");
  EXPECT_EQ(w.body(), "{\"error\":\"поддерживается только POST\"}\n");
  http::Request post = http::Request::make("POST", "/api/compute");
  http::BufferedResponse w2;
  EXPECT_TRUE(api::requirePost(w2, post));
  EXPECT_FALSE(w2.wroteHeader());
}

TEST(ListJSON, EmptyListIsAnArrayAndErrorsGoThroughTheStoreMapping) {
  http::BufferedResponse w;
  api::listJSON(w, util::Result<std::vector<int>>(std::vector<int>{}), [](int v) { return json::Json(v); });
  EXPECT_EQ(w.body(), "[]\n");
  http::BufferedResponse w2;
  api::listJSON(w2, util::Result<std::vector<int>>(util::Error(store::ErrNotFound)),
                [](int v) { return json::Json(v); });
  EXPECT_EQ(w2.status(), 404);
}

TEST(StatusRecorder, RemembersTheFirstStatusAndForwards) {
  http::BufferedResponse inner;
  api::StatusRecorder rec(inner);
  EXPECT_EQ(rec.status(), 200);
  api::writeError(rec, 422, "нарушено правило");
  EXPECT_EQ(rec.status(), 422);
  EXPECT_EQ(inner.status(), 422);
  EXPECT_EQ(inner.body(), "{\"error\":\"нарушено правило\"}\n");
}

TEST(Health, AnyMethod) {
  for (const char* m : {"GET", "POST", "DELETE"}) {
    http::Request r = http::Request::make(m, "/api/health");
    http::BufferedResponse w;
    api::HealthHandler(w, r);
    EXPECT_EQ(w.status(), 200);
    EXPECT_EQ(w.body(), "{\"service\":\"spc-api\",\"status\":\"ok\"}\n");
  }
}

}  // namespace
