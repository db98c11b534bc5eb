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
std::string chars(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += "Ж";
  return s;
}

class TextLimits : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    admin = sessionFor(addUser("Админов", "admin").ID);
    exec(
        "INSERT INTO products (name) VALUES ('Вал');"
        "INSERT INTO operations (product_id, name, workshop) VALUES (1, 'Токарная', 'Ц1');"
        "INSERT INTO characteristics (operation_id, name) VALUES (1, 'Диаметр');");
  }
  std::string admin;
};

TEST_F(TextLimits, EachBodyTextAtItsLimitIsTakenOneMoreIsRefused) {
  const int64_t protocol = post("/api/protocols",
                                {{"paramName", "P"}, {"protocolNo", "N-1"}, {"snapshot", Json::object()}}, admin)
                               .body["id"];
  const int64_t session = post("/api/sessions", {{"characteristicId", 1}}, admin).body["id"];
  const struct {
    std::string method, target;
    std::function<Json(const std::string&)> body;
    size_t limit;
    std::string what;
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
    const size_t audited = audit().size();
    auto over = send({c.method, c.target, c.body(chars(c.limit + 1)).dump(), admin, {}});
    EXPECT_EQ(over.status, 422) << c.target << " " << c.what;
    EXPECT_EQ(over.error(), c.what + " длиннее " + std::to_string(c.limit) + " символов") << c.target;
    EXPECT_EQ(audit().size(), audited) << c.target;  // nothing stored, nothing recorded
    auto at = send({c.method, c.target, c.body(chars(c.limit)).dump(), admin, {}});
    EXPECT_LT(at.status, 300) << c.target << ": " << at.raw.substr(0, 200);
  }
}

// The configuration document and the numbers drawn from it: a workshop or a
// template over its limit is refused before any number is built.
TEST_F(TextLimits, ConfigurationTextsAndProtocolNumbersAreBounded) {
  auto config = get("/api/config", admin).body;
  const struct {
    const char* member;
    Json value;
    std::string error;
  } refusals[] = {
      {"workshops", Json::array({"Ц1", chars(101)}), "Название цеха длиннее 100 символов"},
      {"protocolTemplate", std::string(17, '{') + chars(84), "Шаблон номера протокола длиннее 100 символов"},
      {"signCheckerName", chars(101), "Имя в строке подписи длиннее 100 символов"},
  };
  for (const auto& c : refusals) {
    Json doc = config;
    doc[c.member] = c.value;
    auto r = put("/api/config", doc, admin);
    EXPECT_EQ(r.status, 422) << c.member;
    EXPECT_EQ(r.error(), c.error);
  }
  const int64_t counter = get("/api/config", admin).body["protocolCounter"];
  auto refused = post("/api/protocol/next", {{"workshop", chars(101)}}, admin);
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.error(), "Название цеха длиннее 100 символов");
  EXPECT_EQ(get("/api/config", admin).body["protocolCounter"], counter);  // nothing drawn

  // Twenty workshops at the limit in a template at its limit: the number
  // would run to thousands of characters and is not drawn.
  Json doc = config;
  std::string many;
  for (int i = 0; i < 20; ++i) many += "{ЦЕХ}";
  doc["protocolTemplate"] = many;
  ASSERT_EQ(put("/api/config", doc, admin).status, 200);
  auto tooLong = post("/api/protocol/next", {{"workshop", chars(100)}}, admin);
  EXPECT_EQ(tooLong.status, 422);
  EXPECT_EQ(tooLong.error(), "Номер протокола длиннее 200 символов");
  EXPECT_EQ(post("/api/protocol/next", {{"workshop", "Ц1"}}, admin).status, 200);
}

// Stored texts longer than today's limits stay readable.
TEST_F(TextLimits, OlderLongTextsStayReadable) {
  exec("UPDATE products SET name = '" + chars(5000) + "' WHERE id = 1");
  auto tree = get("/api/products", admin);
  ASSERT_EQ(tree.status, 200);
  EXPECT_EQ(util::utf8Length(tree.body[0]["name"].get<std::string>()), 5000u);
}

// Anyone may claim a name for a failed sign-in: the claim does not reach the
// audit trail, the account tried does.
TEST_F(TextLimits, ClaimedNameOfAFailedSignInIsCleanedAndCut) {
  const int64_t user = addUser("Петров", "controller").ID;
  ASSERT_TRUE(post("/api/auth/set-secret", {{"userId", user}, {"secret", "1234"}}).status < 300);
  const std::string claimed =
      "\xE2\x80\xAE"
      "Adm\x01in\x7f\xC2\x85\xE2\x81\xA6" +
      std::string(60000, 'x');
  auto r = send(
      {"POST", "/api/auth/login", Json{{"userId", user}, {"secret", "0000"}}.dump(), "", {{"X-User-Name", claimed}}});
  EXPECT_EQ(r.status, 401) << r.raw;
  auto records = audit("auth");
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.front().Actor, "Петров (не подтверждено входом)");
}

}  // namespace
