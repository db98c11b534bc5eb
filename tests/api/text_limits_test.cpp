// The length limits of free texts through the whole handler: a text at its
// limit is taken, one character more is refused with 422 and nothing is
// stored; a name claimed in a header is cleaned and cut instead.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app_fixture.h"
#include "util/utf8.h"

namespace {

using api_test::AppFixture;
using api_test::Json;
using api_test::Reply;

// n characters of two bytes each: lengths are counted in characters.
std::string Chars(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += "Ж";
  return s;
}

class TextLimits : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    admin = SessionFor(AddUser("Админов", "admin").ID);
    Exec(
        "INSERT INTO products (name) VALUES ('Вал');"
        "INSERT INTO operations (product_id, name, workshop) VALUES (1, 'Токарная', 'Ц1');"
        "INSERT INTO characteristics (operation_id, name) VALUES (1, 'Диаметр');");
  }
  std::string admin;
};

TEST_F(TextLimits, EachBodyTextAtItsLimitIsTakenOneMoreIsRefused) {
  const int64_t protocol = Post("/api/protocols",
                                {{"paramName", "P"}, {"protocolNo", "N-1"}, {"snapshot", Json::object()}}, admin)
                               .Body["id"];
  const int64_t session = Post("/api/sessions", {{"characteristicId", 1}}, admin).Body["id"];
  const struct {
    std::string Method, Target;
    std::function<Json(const std::string&)> Body;
    size_t Limit;
    std::string What;
  } cases[] = {
      {"POST", "/api/products",
       [](const std::string& t) {
         return Json{{"name", t}};
       },
       200, "Наименование изделия"},
      {"PUT", "/api/products/1",
       [](const std::string& t) {
         return Json{{"name", "Вал"}, {"drawingNo", t}};
       },
       100, "Номер чертежа"},
      {"POST", "/api/operations",
       [](const std::string& t) {
         return Json{{"productId", 1}, {"name", "Фрезерная"}, {"workshop", t}};
       },
       100, "Название цеха"},
      {"POST", "/api/users",
       [](const std::string& t) {
         return Json{{"name", t}, {"role", "controller"}};
       },
       100, "Имя пользователя"},
      {"POST", "/api/instruments",
       [](const std::string& t) {
         return Json{{"designation", "ШЦ-1"}, {"note", t}};
       },
       1000, "Примечание к средству измерения"},
      {"POST", "/api/events",
       [session](const std::string& t) {
         return Json{{"sessionId", session}, {"pointIndex", 0}, {"eventType", "Другое"}, {"comment", t}};
       },
       1000, "Комментарий к событию"},
      {"PUT", "/api/sessions/" + std::to_string(session),
       [](const std::string& t) {
         return Json{{"cells", Json::array()}, {"batchNo", t}};
       },
       100, "Номер партии"},
      {"POST", "/api/protocols",
       [](const std::string& t) {
         return Json{{"paramName", t}, {"snapshot", Json::object()}};
       },
       200, "Наименование параметра"},
      {"POST", "/api/protocols/" + std::to_string(protocol) + "/void",
       [](const std::string& t) {
         return Json{{"reason", t}};
       },
       1000, "Причина аннулирования"},
  };
  for (const auto& c : cases) {
    const size_t audited = Audit().size();
    auto over = Send({c.Method, c.Target, c.Body(Chars(c.Limit + 1)).dump(), admin, {}});
    EXPECT_EQ(over.Status, 422) << c.Target << " " << c.What;
    EXPECT_EQ(over.error(), c.What + " длиннее " + std::to_string(c.Limit) + " символов") << c.Target;
    EXPECT_EQ(Audit().size(), audited) << c.Target;  // nothing stored, nothing recorded
    auto at = Send({c.Method, c.Target, c.Body(Chars(c.Limit)).dump(), admin, {}});
    EXPECT_LT(at.Status, 300) << c.Target << ": " << at.Raw.substr(0, 200);
  }
}

// The configuration document and the numbers drawn from it: a workshop or a
// template over its limit is refused before any number is built.
TEST_F(TextLimits, ConfigurationTextsAndProtocolNumbersAreBounded) {
  auto config = Get("/api/config", admin).Body;
  const struct {
    const char* Member;
    Json Value;
    std::string Error;
  } refusals[] = {
      {"workshops", Json::array({"Ц1", Chars(101)}), "Название цеха длиннее 100 символов"},
      {"protocolTemplate", std::string(17, '{') + Chars(84), "Шаблон номера протокола длиннее 100 символов"},
      {"signCheckerName", Chars(101), "Имя в строке подписи длиннее 100 символов"},
  };
  for (const auto& c : refusals) {
    Json doc = config;
    doc[c.Member] = c.Value;
    auto r = Put("/api/config", doc, admin);
    EXPECT_EQ(r.Status, 422) << c.Member;
    EXPECT_EQ(r.error(), c.Error);
  }
  const int64_t counter = Get("/api/config", admin).Body["protocolCounter"];
  auto refused = Post("/api/protocol/next", {{"workshop", Chars(101)}}, admin);
  EXPECT_EQ(refused.Status, 422);
  EXPECT_EQ(refused.error(), "Название цеха длиннее 100 символов");
  EXPECT_EQ(Get("/api/config", admin).Body["protocolCounter"], counter);  // nothing drawn

  // Twenty workshops at the limit in a template at its limit: the number
  // would run to thousands of characters and is not drawn.
  Json doc = config;
  std::string many;
  for (int i = 0; i < 20; ++i) many += "{ЦЕХ}";
  doc["protocolTemplate"] = many;
  ASSERT_EQ(Put("/api/config", doc, admin).Status, 200);
  auto tooLong = Post("/api/protocol/next", {{"workshop", Chars(100)}}, admin);
  EXPECT_EQ(tooLong.Status, 422);
  EXPECT_EQ(tooLong.error(), "Номер протокола длиннее 200 символов");
  EXPECT_EQ(Post("/api/protocol/next", {{"workshop", "Ц1"}}, admin).Status, 200);
}

// Stored texts longer than today's limits stay readable.
TEST_F(TextLimits, OlderLongTextsStayReadable) {
  Exec("UPDATE products SET name = '" + Chars(5000) + "' WHERE id = 1");
  auto tree = Get("/api/products", admin);
  ASSERT_EQ(tree.Status, 200);
  EXPECT_EQ(util::Utf8Length(tree.Body[0]["name"].get<std::string>()), 5000u);
}

// Anyone may claim a name for a failed sign-in: the claim does not reach the
// audit trail, the account tried does.
TEST_F(TextLimits, ClaimedNameOfAFailedSignInIsCleanedAndCut) {
  const int64_t user = AddUser("Петров", "controller").ID;
  ASSERT_TRUE(Post("/api/auth/set-secret", {{"userId", user}, {"secret", "1234"}}).Status < 300);
  const std::string claimed =
      "\xE2\x80\xAE"
      "Adm\x01in\x7f\xC2\x85\xE2\x81\xA6" +
      std::string(60000, 'x');
  auto r = Send(
      {"POST", "/api/auth/login", Json{{"userId", user}, {"secret", "0000"}}.dump(), "", {{"X-User-Name", claimed}}});
  EXPECT_EQ(r.Status, 401) << r.Raw;
  auto records = Audit("auth");
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.front().Actor, "Петров (не подтверждено входом)");
}

}  // namespace
