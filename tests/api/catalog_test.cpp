// Catalogue endpoints: rules, answers and the audit records they write;
// the change description of a characteristic; the audit listing and the
// audited configuration save.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "api/audit.h"
#include "api/authz.h"
#include "api/catalog.h"
#include "app_fixture.h"

namespace {

using api_test::AppFixture;
using api_test::Json;
using api_test::Reply;

TEST(FmtOptF, ShortestFormWithExponentOutsideTheUsualRange) {
  const struct {
    std::optional<double> v;
    const char* text;
  } cases[] = {
      {std::nullopt, "—"}, {0.0, "0"},           {10.0, "10"},
      {10.5, "10.5"},      {-0.25, "-0.25"},     {0.1 + 0.2, "0.30000000000000004"},
      {1e6, "1e+06"},      {999999.0, "999999"}, {1234567.0, "1.234567e+06"},
      {2.5e-5, "2.5e-05"}, {0.0001, "0.0001"},   {1e21, "1e+21"},
      {-3e-7, "-3e-07"},   {1e100, "1e+100"},
  };
  for (const auto& c : cases) EXPECT_EQ(api::fmtOptF(c.v), c.text);
}

store::Characteristic diameter() { return {5, 2, "Диаметр", "мм", 10.25, 10.0, 10.5, "variable", 1, 3, "", true}; }

TEST(CharDiff, EveryFieldInPassportOrder) {
  const store::Characteristic a = diameter();
  EXPECT_EQ(api::charDiff(a, a), "");

  store::Characteristic b = a;
  b.USL = 10.6;
  b.InstrumentID.reset();
  EXPECT_EQ(api::charDiff(a, b), "USL: 10.5 → 10.6; СИ: 3 → —");

  store::Characteristic all;
  all.OperationID = 99;  // not part of the description
  all.Name = "Длина";
  all.Unit = "см";
  all.Nominal.reset();
  all.LSL = 9.0;
  all.USL.reset();
  all.DataKind = "attribute";
  all.SubgroupSize = 5;
  all.InstrumentID = 4;
  all.ChartType = "XR";
  all.Active = false;
  EXPECT_EQ(api::charDiff(a, all),
            "наименование: Диаметр → Длина; единица: мм → см; номинал: 10.25 → —; LSL: 10 → 9; USL: 10.5 → —; "
            "тип признака: variable → attribute; объём подгруппы: 1 → 5; СИ: 3 → 4; тип карты: авто → XR; "
            "активна: да → нет");
  EXPECT_EQ(api::charDiff(all, a).rfind("наименование: Длина → Диаметр; единица: см → мм; номинал: — → 10.25", 0), 0u);
}

class Catalog : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    admin = addUser("Администратор", "admin");
    engineer = addUser("Инженер", "engineer");
    adminCookie = sessionFor(admin.ID);
    engineerCookie = sessionFor(engineer.ID);
  }

  int64_t newProduct(const std::string& name) {
    Reply r = post("/api/products", {{"name", name}}, engineerCookie);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.body.value("id", int64_t{0});
  }
  int64_t newOperation(int64_t product, const std::string& name) {
    Reply r = post("/api/operations", {{"productId", product}, {"name", name}}, engineerCookie);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.body.value("id", int64_t{0});
  }
  Reply newCharacteristic(const Json& body) { return post("/api/characteristics", body, engineerCookie); }

  store::User admin, engineer;
  std::string adminCookie, engineerCookie;
};

TEST_F(Catalog, ProductsCreateUpdateDeleteWithTheirAuditRecords) {
  Reply blank = post("/api/products", {{"name", "   "}}, engineerCookie);
  EXPECT_EQ(blank.status, 422);
  EXPECT_EQ(blank.error(), "наименование изделия обязательно");

  Reply created = post("/api/products", {{"id", 99}, {"name", " Вал "}, {"drawingNo", "ВЛ-01"}}, engineerCookie);
  ASSERT_EQ(created.status, 201);
  const int64_t id = created.body["id"];
  EXPECT_NE(id, 99);
  EXPECT_EQ(created.body, (Json{{"id", id}, {"name", " Вал "}, {"drawingNo", "ВЛ-01"}, {"active", true}}));

  // A body without `active` deactivates; the answer repeats the body.
  Reply updated = put("/api/products/" + std::to_string(id), {{"name", "Вал 2"}, {"id", 5}}, engineerCookie);
  ASSERT_EQ(updated.status, 200);
  EXPECT_EQ(updated.body, (Json{{"id", id}, {"name", "Вал 2"}, {"drawingNo", ""}, {"active", false}}));
  EXPECT_EQ(get("/api/products", engineerCookie).body, Json::array({updated.body}));

  EXPECT_EQ(put("/api/products/999", {{"name", "Х"}}, engineerCookie).error(), "запись не найдена");
  EXPECT_EQ(del("/api/products/999", engineerCookie).status, 404);
  Reply extra = put("/api/products/" + std::to_string(id), {{"name", "X"}, {"extra", 1}}, engineerCookie);
  EXPECT_EQ(extra.status, 400);
  EXPECT_EQ(extra.error().rfind("неверный JSON: ", 0), 0u);

  Reply gone = del("/api/products/" + std::to_string(id), engineerCookie);
  EXPECT_EQ(gone.status, 204);
  EXPECT_EQ(gone.raw, "");
  EXPECT_EQ(get("/api/products", engineerCookie).raw, "[]\n");

  auto trail = audit();
  ASSERT_EQ(trail.size(), 3u);  // refused requests are not audited
  EXPECT_EQ(trail[2].Action + " " + trail[2].Entity + " " + trail[2].Details, "create product  Вал ");
  EXPECT_EQ(trail[1].Action + " " + trail[1].Entity + " " + trail[1].Details, "update product Вал 2");
  EXPECT_EQ(trail[0].Action + " " + trail[0].Entity + " " + trail[0].Details, "delete product ");
  for (const auto& e : trail) {
    EXPECT_EQ(e.EntityID, id);
    EXPECT_EQ(e.Actor, "Инженер");
  }
}

TEST_F(Catalog, SignedInActorWinsOverTheHeader) {
  Reply r = send({"POST", "/api/products", Json{{"name", "Вал"}}.dump(), engineerCookie, {{"X-User-Name", "Другой"}}});
  ASSERT_EQ(r.status, 201);
  EXPECT_EQ(audit()[0].Actor, "Инженер");
}

TEST_F(Catalog, BadIdsAndMissingListParameters) {
  for (const char* id : {"0", "-3", "abc", "1.5", "99999999999999999999"}) {
    for (const char* kind : {"products", "operations", "characteristics", "instruments", "users"}) {
      const std::string path = std::string("/api/") + kind + "/" + id;
      EXPECT_EQ(put(path, {{"name", "X"}}, adminCookie).error(), "неверный id") << path;
      EXPECT_EQ(del(path, adminCookie).error(), "неверный id") << path;
    }
    EXPECT_EQ(get(std::string("/api/characteristics/") + id, adminCookie).status, 400);
  }
  EXPECT_EQ(get("/api/operations", adminCookie).error(), "нужен параметр productId");
  EXPECT_EQ(get("/api/operations?productId=0", adminCookie).error(), "нужен параметр productId");
  EXPECT_EQ(get("/api/characteristics?operationId=x", adminCookie).error(), "нужен параметр operationId");
  EXPECT_EQ(get("/api/operations?productId=7", adminCookie).raw, "[]\n");
  EXPECT_TRUE(audit().empty());
}

TEST_F(Catalog, OperationRules) {
  const int64_t product = newProduct("Вал");
  EXPECT_EQ(post("/api/operations", {{"name", "Токарная"}}, engineerCookie).error(),
            "нужны productId и наименование операции");
  EXPECT_EQ(post("/api/operations", {{"productId", product}, {"name", " "}}, engineerCookie).status, 422);
  EXPECT_EQ(post("/api/operations", {{"productId", 999}, {"name", "Токарная"}}, engineerCookie).status, 409);
  const int64_t op = newOperation(product, "Токарная");
  EXPECT_EQ(
      put("/api/operations/" + std::to_string(op), {{"productId", product}, {"name", ""}}, engineerCookie).error(),
      "наименование операции обязательно");
  Reply updated = put("/api/operations/" + std::to_string(op),
                      {{"productId", product}, {"name", "Фрезерная"}, {"workshop", "Цех 2"}, {"active", true}},
                      engineerCookie);
  EXPECT_EQ(updated.body,
            (Json{{"id", op}, {"productId", product}, {"name", "Фрезерная"}, {"workshop", "Цех 2"}, {"active", true}}));
  EXPECT_EQ(audit("operation")[0].Details, "Фрезерная");
}

TEST_F(Catalog, CharacteristicDefaultsAndRules) {
  const int64_t op = newOperation(newProduct("Вал"), "Токарная");
  const struct {
    Json body;
    const char* error;
  } refused[] = {
      {{{"name", "Диаметр"}}, "нужны operationId и наименование характеристики"},
      {{{"operationId", op}, {"name", "  "}}, "нужны operationId и наименование характеристики"},
      {{{"operationId", op}, {"name", "Д"}, {"dataKind", "Variable"}}, "dataKind должен быть variable или attribute"},
      {{{"operationId", op}, {"name", "Д"}, {"subgroupSize", -1}}, "объём подгруппы должен быть ≥ 1"},
      {{{"operationId", op}, {"name", "Д"}, {"lsl", 10}, {"usl", 10}}, "USL должен быть строго больше LSL (ТЗ §8)"},
      {{{"operationId", op}, {"name", "Д"}, {"lsl", 11}, {"usl", 10}}, "USL должен быть строго больше LSL (ТЗ §8)"},
      {{{"operationId", op}, {"name", "Д"}, {"distribution", "Normal"}},
       "distribution должен быть одним из: normal, auto, lognormal, weibull, foldedNormal, rayleigh, boxCox, johnson"},
      {{{"operationId", op}, {"name", "Д"}, {"decimals", 7}}, "decimals должен быть от 0 до 6"},
      {{{"operationId", op}, {"name", "Д"}, {"decimals", -1}}, "decimals должен быть от 0 до 6"},
  };
  for (const auto& c : refused) {
    Reply r = newCharacteristic(c.body);
    EXPECT_EQ(r.status, 422) << c.body.dump();
    EXPECT_EQ(r.error(), c.error) << c.body.dump();
  }
  EXPECT_TRUE(audit("characteristic").empty());

  Reply onlyUSL = newCharacteristic({{"operationId", op}, {"name", "Длина"}, {"usl", 2.5e-5}});
  ASSERT_EQ(onlyUSL.status, 201) << onlyUSL.raw;
  EXPECT_EQ(onlyUSL.body["dataKind"], "variable");
  EXPECT_EQ(onlyUSL.body["subgroupSize"], 1);
  EXPECT_EQ(onlyUSL.body["active"], true);
  EXPECT_EQ(onlyUSL.body["distribution"], "normal");
  EXPECT_TRUE(onlyUSL.body["decimals"].is_null());
  EXPECT_TRUE(onlyUSL.body["lsl"].is_null());
  EXPECT_EQ(audit("characteristic")[0].Details, "Длина (LSL —, USL 2.5e-05)");

  Reply read = get("/api/characteristics/" + onlyUSL.body["id"].dump(), engineerCookie);
  EXPECT_EQ(read.body, onlyUSL.body);
  EXPECT_EQ(get("/api/characteristics/999", engineerCookie).status, 404);
}

TEST_F(Catalog, CharacteristicUpdateRecordsWhatChanged) {
  const int64_t op = newOperation(newProduct("Вал"), "Токарная");
  Reply created = newCharacteristic(
      {{"operationId", op}, {"name", "Диаметр"}, {"lsl", 10}, {"usl", 10.5}, {"instrumentId", nullptr}});
  ASSERT_EQ(created.status, 201) << created.raw;
  EXPECT_EQ(audit("characteristic")[0].Details, "Диаметр (LSL 10, USL 10.5)");
  const std::string path = "/api/characteristics/" + created.body["id"].dump();

  Json body = created.body;
  body["instrumentId"] = 3;
  ASSERT_TRUE(db->CreateInstrument({0, "ШЦ-1", "", "", {}, {}, {}, "", "", "", true}).ok());
  ASSERT_TRUE(db->CreateInstrument({0, "ШЦ-2", "", "", {}, {}, {}, "", "", "", true}).ok());
  ASSERT_TRUE(db->CreateInstrument({0, "ШЦ-3", "", "", {}, {}, {}, "", "", "", true}).ok());
  ASSERT_EQ(put(path, body, engineerCookie).status, 200);

  body["usl"] = 10.6;
  body["instrumentId"] = nullptr;
  Reply changed = put(path, body, engineerCookie);
  ASSERT_EQ(changed.status, 200) << changed.raw;
  EXPECT_EQ(changed.body, body);
  EXPECT_EQ(audit("characteristic")[0].Details, "Диаметр: USL: 10.5 → 10.6; СИ: 3 → —");

  EXPECT_EQ(put(path, body, engineerCookie).status, 200);
  EXPECT_EQ(audit("characteristic")[0].Details, "Диаметр: без изменений");

  // Defaults apply to updates too, and the answer shows them.
  body.erase("dataKind");
  body.erase("subgroupSize");
  body["chartType"] = "XR";
  Reply chart = put(path, body, engineerCookie);
  EXPECT_EQ(chart.body["dataKind"], "variable");
  EXPECT_EQ(chart.body["subgroupSize"], 1);
  EXPECT_EQ(audit("characteristic")[0].Details, "Диаметр: тип карты: авто → XR");

  // The distribution model is kept and its change recorded.
  body["distribution"] = "weibull";
  Reply model = put(path, body, engineerCookie);
  EXPECT_EQ(model.body["distribution"], "weibull");
  EXPECT_EQ(get(path, engineerCookie).body["distribution"], "weibull");
  EXPECT_EQ(audit("characteristic")[0].Details, "Диаметр: модель распределения: normal → weibull");

  // So are the decimals of its figures, set and cleared.
  body["decimals"] = 0;
  EXPECT_EQ(put(path, body, engineerCookie).body["decimals"], 0);
  EXPECT_EQ(get(path, engineerCookie).body["decimals"], 0);
  EXPECT_EQ(audit("characteristic")[0].Details, "Диаметр: знаков после запятой: — → 0");
  body["decimals"] = nullptr;
  EXPECT_TRUE(put(path, body, engineerCookie).body["decimals"].is_null());
  EXPECT_EQ(audit("characteristic")[0].Details, "Диаметр: знаков после запятой: 0 → —");

  EXPECT_EQ(put("/api/characteristics/999", body, engineerCookie).status, 404);
  EXPECT_EQ(audit("characteristic").size(), 8u);
}

TEST_F(Catalog, DeletingARecordWithHistoryIsAConflict) {
  const int64_t op = newOperation(newProduct("Вал"), "Токарная");
  Reply c = newCharacteristic({{"operationId", op}, {"name", "Диаметр"}});
  exec("INSERT INTO sessions (characteristic_id) VALUES (" + c.body["id"].dump() + ")");
  Reply refused = del("/api/characteristics/" + c.body["id"].dump(), engineerCookie);
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.error().rfind("удаление невозможно: по этой ветке есть история измерений/протоколы — деактивируйте "
                                  "запись вместо удаления",
                                  0),
            0u)
      << refused.raw;
  EXPECT_EQ(del("/api/operations/" + std::to_string(op), engineerCookie).status, 409);
  EXPECT_TRUE(audit("characteristic").size() == 1u && audit("operation").size() == 1u);
}

TEST_F(Catalog, Instruments) {
  EXPECT_EQ(post("/api/instruments", {{"designation", " "}}, engineerCookie).error(), "обозначение СИ обязательно");
  const Json full = {{"designation", "ШЦ-I-125"},
                     {"kind", "штангенциркуль"},
                     {"unit", "мм"},
                     {"resolution", 0.01},
                     {"rangeMin", 0},
                     {"rangeMax", 125},
                     {"verifiedAt", "2024-01-10"},
                     {"verifiedUntil", "2025-01-10"},
                     {"note", "инв. 17"}};
  Reply created = post("/api/instruments", full, engineerCookie);
  ASSERT_EQ(created.status, 201) << created.raw;
  Json want = {{"id", created.body["id"]}};
  want.update(full);
  want["active"] = true;
  EXPECT_EQ(created.body, want);
  EXPECT_EQ(get("/api/instruments", engineerCookie).body, Json::array({want}));

  Reply updated = put("/api/instruments/" + want["id"].dump(), {{"designation", "ШЦ-II"}}, engineerCookie);
  EXPECT_EQ(updated.body["resolution"], nullptr);
  EXPECT_EQ(updated.body["active"], false);
  auto trail = audit("instrument");
  ASSERT_EQ(trail.size(), 2u);
  EXPECT_EQ(trail[0].Details, "ШЦ-II");
  EXPECT_EQ(trail[1].Details, "ШЦ-I-125");
}

TEST_F(Catalog, UsersAndTheLastAdministrator) {
  for (const char* role : {"Admin", "", "operator"}) {
    Reply r = post("/api/users", {{"name", "Х"}, {"role", role}}, adminCookie);
    EXPECT_EQ(r.status, 422) << role;
    EXPECT_EQ(r.error(), "нужны имя и роль (controller/engineer/admin)");
  }
  EXPECT_EQ(post("/api/users", {{"name", " "}, {"role", "admin"}}, adminCookie).status, 422);

  const std::string self = "/api/users/" + std::to_string(admin.ID);
  for (const Json& body : {Json{{"name", "Администратор"}, {"role", "engineer"}, {"active", true}},
                           Json{{"name", "Администратор"}, {"role", "admin"}}}) {
    Reply r = put(self, body, adminCookie);
    EXPECT_EQ(r.status, 409) << body.dump();
    EXPECT_EQ(r.error(), "это последний активный администратор — сначала назначьте другого");
  }
  EXPECT_EQ(del(self, adminCookie).status, 409);
  EXPECT_EQ(put(self, {{"name", "Главный"}, {"role", "admin"}, {"active", true}}, adminCookie).status, 200);

  Reply created = post("/api/users", {{"name", "Петров"}, {"role", "controller"}, {"active", false}}, adminCookie);
  ASSERT_EQ(created.status, 201);
  EXPECT_EQ(created.body["active"], true);
  EXPECT_EQ(put("/api/users/999", {{"name", "Х"}, {"role", "controller"}}, adminCookie).status, 404);
  EXPECT_EQ(del("/api/users/" + created.body["id"].dump(), adminCookie).status, 204);

  // The user list is open and never carries secrets.
  ASSERT_TRUE(db->SetUserSecret(engineer.ID, "argon2id$v=19$m=8,t=1,p=1$x$y").ok());
  Reply list = get("/api/users");
  ASSERT_EQ(list.status, 200);
  for (const Json& u : list.body) EXPECT_EQ(u.size(), 4u) << u.dump();

  auto trail = audit("user");
  ASSERT_EQ(trail.size(), 3u);
  EXPECT_EQ(trail[2].Details, "Главный (admin)");
  EXPECT_EQ(trail[1].Details, "Петров (controller)");
  EXPECT_EQ(trail[0].Action, "delete");
  EXPECT_EQ(trail[0].Details, "");
}

TEST_F(Catalog, TreeShowsActiveBranchesWithSuggestedCharts) {
  EXPECT_EQ(get("/api/tree", engineerCookie).raw, "[]\n");
  const int64_t shaft = newProduct("Вал");
  const int64_t hidden = newProduct("Ось");
  ASSERT_EQ(put("/api/products/" + std::to_string(hidden), {{"name", "Ось"}}, engineerCookie).status, 200);
  newOperation(hidden, "Скрытая");
  const int64_t turning = newOperation(shaft, "Токарная");
  newOperation(shaft, "Фрезерная");
  const struct {
    const char* name;
    Json extra;
    const char* suggested;
  } chars[] = {
      {"a1", {{"subgroupSize", 1}}, "XMR"},
      {"a2", {{"subgroupSize", 2}}, "XR"},
      {"a3", {{"subgroupSize", 9}}, "XR"},
      {"a4", {{"subgroupSize", 10}}, "XS"},
      {"a5", {{"dataKind", "attribute"}, {"subgroupSize", 5}}, "P"},
      {"a6", {{"chartType", "MER"}, {"subgroupSize", 25}}, "MER"},
      {"a7", {{"chartType", "XS"}}, "XS"},
  };
  for (const auto& c : chars) {
    Json body = {{"operationId", turning}, {"name", c.name}};
    body.update(c.extra);
    ASSERT_EQ(newCharacteristic(body).status, 201) << body.dump();
  }

  Reply tree = get("/api/tree", engineerCookie);
  ASSERT_EQ(tree.status, 200);
  ASSERT_EQ(tree.body.size(), 1u) << tree.raw;
  const Json& product = tree.body[0];
  EXPECT_EQ(product["name"], "Вал");
  ASSERT_EQ(product["operations"].size(), 2u);
  EXPECT_EQ(product["operations"][1]["characteristics"], Json::array());
  const Json& list = product["operations"][0]["characteristics"];
  ASSERT_EQ(list.size(), std::size(chars));
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i]["suggestedChart"], chars[i].suggested) << i;
  std::vector<std::string> keys;
  for (auto it = list[0].begin(); it != list[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "operationId", "name", "unit", "nominal", "lsl", "usl", "dataKind",
                                            "subgroupSize", "instrumentId", "chartType", "active", "distribution",
                                            "decimals", "suggestedChart"}));
}

TEST_F(Catalog, AuditListingFiltersAndBounds) {
  for (int i = 0; i < 240; ++i)
    ASSERT_TRUE(db->AddAudit({0, "", "a", "update", i % 2 == 0 ? "protocol" : "event", i, ""}).ok());
  auto ids = [](const Reply& r) {
    std::vector<int64_t> out;
    for (const Json& e : r.body) out.push_back(e["id"]);
    return out;
  };
  EXPECT_EQ(get("/api/audit?limit=1000", engineerCookie).body.size(), 200u);
  EXPECT_EQ(get("/api/audit?limit=abc&before=x", engineerCookie).body.size(), 200u);
  EXPECT_EQ(get("/api/audit?limit=240", engineerCookie).body.size(), 240u);
  EXPECT_EQ(ids(get("/api/audit?limit=5&before=100&entity=protocol", engineerCookie)),
            (std::vector<int64_t>{99, 97, 95, 93, 91}));
  EXPECT_EQ(ids(get("/api/audit?limit=2&before=-4", engineerCookie)), (std::vector<int64_t>{240, 239}));
  Reply one = get("/api/audit?limit=1", engineerCookie);
  std::vector<std::string> keys;
  for (auto it = one.body[0].begin(); it != one.body[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "createdAt", "actor", "action", "entity", "entityId", "details"}));
  EXPECT_EQ(get("/api/audit?entity=nothing", engineerCookie).raw, "[]\n");
}

TEST_F(AppFixture, AuditedConfigRecordsSuccessfulSavesOnly) {
  const std::string cookie = sessionFor(addUser("Инженер", "engineer").ID);
  addUser("Админ", "admin");
  auto send = [&](const char* method, const std::string& body, int want) {
    Reply r = AppFixture::send({method, "/api/config", body, cookie, {}});
    EXPECT_EQ(r.status, want) << method << " " << body << ": " << r.raw;
  };
  send("PUT", R"({"ruleSet":"gost"})", 422);
  send("GET", "", 200);
  send("PUT", "{", 400);
  EXPECT_TRUE(audit("config").empty());
  send("PUT", R"({"ruleSet":"WE"})", 200);
  auto trail = audit("config");
  ASSERT_EQ(trail.size(), 1u);
  EXPECT_EQ(trail[0].Actor, "Инженер");
  EXPECT_EQ(trail[0].Action, "update");
  EXPECT_EQ(trail[0].EntityID, 0);
  EXPECT_EQ(trail[0].Details, "справочники и настройки M-REF изменены");
}

TEST_F(Catalog, AFailedAuditRecordIsLoggedAndTheAnswerStands) {
  exec("CREATE TRIGGER no_audit BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'журнал недоступен'); END");
  ::testing::internal::CaptureStderr();
  Reply r = post("/api/products", {{"name", "Вал"}}, engineerCookie);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.status, 201);
  EXPECT_NE(log.find("аудит: create product#" + r.body["id"].dump() + " не записан: журнал недоступен"),
            std::string::npos)
      << log;
}

}  // namespace
