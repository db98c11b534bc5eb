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
    std::optional<double> V;
    const char* Text;
  } cases[] = {
      {std::nullopt, "—"}, {0.0, "0"},           {10.0, "10"},
      {10.5, "10.5"},      {-0.25, "-0.25"},     {0.1 + 0.2, "0.30000000000000004"},
      {1e6, "1e+06"},      {999999.0, "999999"}, {1234567.0, "1.234567e+06"},
      {2.5e-5, "2.5e-05"}, {0.0001, "0.0001"},   {1e21, "1e+21"},
      {-3e-7, "-3e-07"},   {1e100, "1e+100"},
  };
  for (const auto& c : cases) EXPECT_EQ(api::FmtOptF(c.V), c.Text);
}

store::Characteristic Diameter() { return {5, 2, "Диаметр", "мм", 10.25, 10.0, 10.5, "variable", 1, 3, "", true}; }

TEST(CharDiff, EveryFieldInPassportOrder) {
  const store::Characteristic a = Diameter();
  EXPECT_EQ(api::CharDiff(a, a), "");

  store::Characteristic b = a;
  b.USL = 10.6;
  b.InstrumentID.reset();
  EXPECT_EQ(api::CharDiff(a, b), "USL: 10.5 → 10.6; СИ: 3 → —");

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
  EXPECT_EQ(api::CharDiff(a, all),
            "наименование: Диаметр → Длина; единица: мм → см; номинал: 10.25 → —; LSL: 10 → 9; USL: 10.5 → —; "
            "тип признака: variable → attribute; объём подгруппы: 1 → 5; СИ: 3 → 4; тип карты: авто → XR; "
            "активна: да → нет");
  EXPECT_EQ(api::CharDiff(all, a).rfind("наименование: Длина → Диаметр; единица: см → мм; номинал: — → 10.25", 0), 0u);
}

class Catalog : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    admin = AddUser("Администратор", "admin");
    engineer = AddUser("Инженер", "engineer");
    adminCookie = SessionFor(admin.ID);
    engineerCookie = SessionFor(engineer.ID);
  }

  int64_t NewProduct(const std::string& name) {
    Reply r = Post("/api/products", {{"name", name}}, engineerCookie);
    EXPECT_EQ(r.Status, 201) << r.Raw;
    return r.Body.value("id", int64_t{0});
  }
  int64_t NewOperation(int64_t product, const std::string& name) {
    Reply r = Post("/api/operations", {{"productId", product}, {"name", name}}, engineerCookie);
    EXPECT_EQ(r.Status, 201) << r.Raw;
    return r.Body.value("id", int64_t{0});
  }
  Reply NewCharacteristic(const Json& body) { return Post("/api/characteristics", body, engineerCookie); }

  store::User admin, engineer;
  std::string adminCookie, engineerCookie;
};

TEST_F(Catalog, ProductsCreateUpdateDeleteWithTheirAuditRecords) {
  Reply blank = Post("/api/products", {{"name", "   "}}, engineerCookie);
  EXPECT_EQ(blank.Status, 422);
  EXPECT_EQ(blank.error(), "наименование изделия обязательно");

  Reply created = Post("/api/products", {{"id", 99}, {"name", " Вал "}, {"drawingNo", "ВЛ-01"}}, engineerCookie);
  ASSERT_EQ(created.Status, 201);
  const int64_t id = created.Body["id"];
  EXPECT_NE(id, 99);
  EXPECT_EQ(created.Body, (Json{{"id", id}, {"name", " Вал "}, {"drawingNo", "ВЛ-01"}, {"active", true}}));

  // A body without `active` deactivates; the answer repeats the body.
  Reply updated = Put("/api/products/" + std::to_string(id), {{"name", "Вал 2"}, {"id", 5}}, engineerCookie);
  ASSERT_EQ(updated.Status, 200);
  EXPECT_EQ(updated.Body, (Json{{"id", id}, {"name", "Вал 2"}, {"drawingNo", ""}, {"active", false}}));
  EXPECT_EQ(Get("/api/products", engineerCookie).Body, Json::array({updated.Body}));

  EXPECT_EQ(Put("/api/products/999", {{"name", "Х"}}, engineerCookie).error(), "запись не найдена");
  EXPECT_EQ(Del("/api/products/999", engineerCookie).Status, 404);
  Reply extra = Put("/api/products/" + std::to_string(id), {{"name", "X"}, {"extra", 1}}, engineerCookie);
  EXPECT_EQ(extra.Status, 400);
  EXPECT_EQ(extra.error().rfind("неверный JSON: ", 0), 0u);

  Reply gone = Del("/api/products/" + std::to_string(id), engineerCookie);
  EXPECT_EQ(gone.Status, 204);
  EXPECT_EQ(gone.Raw, "");
  EXPECT_EQ(Get("/api/products", engineerCookie).Raw, "[]\n");

  auto trail = Audit();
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
  Reply r = Send({"POST", "/api/products", Json{{"name", "Вал"}}.dump(), engineerCookie, {{"X-User-Name", "Другой"}}});
  ASSERT_EQ(r.Status, 201);
  EXPECT_EQ(Audit()[0].Actor, "Инженер");
}

TEST_F(Catalog, BadIdsAndMissingListParameters) {
  for (const char* id : {"0", "-3", "abc", "1.5", "99999999999999999999"}) {
    for (const char* kind : {"products", "operations", "characteristics", "instruments", "users"}) {
      const std::string path = std::string("/api/") + kind + "/" + id;
      EXPECT_EQ(Put(path, {{"name", "X"}}, adminCookie).error(), "неверный id") << path;
      EXPECT_EQ(Del(path, adminCookie).error(), "неверный id") << path;
    }
    EXPECT_EQ(Get(std::string("/api/characteristics/") + id, adminCookie).Status, 400);
  }
  EXPECT_EQ(Get("/api/operations", adminCookie).error(), "нужен параметр productId");
  EXPECT_EQ(Get("/api/operations?productId=0", adminCookie).error(), "нужен параметр productId");
  EXPECT_EQ(Get("/api/characteristics?operationId=x", adminCookie).error(), "нужен параметр operationId");
  EXPECT_EQ(Get("/api/operations?productId=7", adminCookie).Raw, "[]\n");
  EXPECT_TRUE(Audit().empty());
}

TEST_F(Catalog, OperationRules) {
  const int64_t product = NewProduct("Вал");
  EXPECT_EQ(Post("/api/operations", {{"name", "Токарная"}}, engineerCookie).error(),
            "нужны productId и наименование операции");
  EXPECT_EQ(Post("/api/operations", {{"productId", product}, {"name", " "}}, engineerCookie).Status, 422);
  EXPECT_EQ(Post("/api/operations", {{"productId", 999}, {"name", "Токарная"}}, engineerCookie).Status, 409);
  const int64_t op = NewOperation(product, "Токарная");
  EXPECT_EQ(
      Put("/api/operations/" + std::to_string(op), {{"productId", product}, {"name", ""}}, engineerCookie).error(),
      "наименование операции обязательно");
  Reply updated = Put("/api/operations/" + std::to_string(op),
                      {{"productId", product}, {"name", "Фрезерная"}, {"workshop", "Цех 2"}, {"active", true}},
                      engineerCookie);
  EXPECT_EQ(updated.Body,
            (Json{{"id", op}, {"productId", product}, {"name", "Фрезерная"}, {"workshop", "Цех 2"}, {"active", true}}));
  EXPECT_EQ(Audit("operation")[0].Details, "Фрезерная");
}

TEST_F(Catalog, CharacteristicDefaultsAndRules) {
  const int64_t op = NewOperation(NewProduct("Вал"), "Токарная");
  const struct {
    Json Body;
    const char* Error;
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
    Reply r = NewCharacteristic(c.Body);
    EXPECT_EQ(r.Status, 422) << c.Body.dump();
    EXPECT_EQ(r.error(), c.Error) << c.Body.dump();
  }
  EXPECT_TRUE(Audit("characteristic").empty());

  Reply onlyUSL = NewCharacteristic({{"operationId", op}, {"name", "Длина"}, {"usl", 2.5e-5}});
  ASSERT_EQ(onlyUSL.Status, 201) << onlyUSL.Raw;
  EXPECT_EQ(onlyUSL.Body["dataKind"], "variable");
  EXPECT_EQ(onlyUSL.Body["subgroupSize"], 1);
  EXPECT_EQ(onlyUSL.Body["active"], true);
  EXPECT_EQ(onlyUSL.Body["distribution"], "normal");
  EXPECT_TRUE(onlyUSL.Body["decimals"].is_null());
  EXPECT_TRUE(onlyUSL.Body["lsl"].is_null());
  EXPECT_EQ(Audit("characteristic")[0].Details, "Длина (LSL —, USL 2.5e-05)");

  Reply read = Get("/api/characteristics/" + onlyUSL.Body["id"].dump(), engineerCookie);
  EXPECT_EQ(read.Body, onlyUSL.Body);
  EXPECT_EQ(Get("/api/characteristics/999", engineerCookie).Status, 404);
}

TEST_F(Catalog, CharacteristicUpdateRecordsWhatChanged) {
  const int64_t op = NewOperation(NewProduct("Вал"), "Токарная");
  Reply created = NewCharacteristic(
      {{"operationId", op}, {"name", "Диаметр"}, {"lsl", 10}, {"usl", 10.5}, {"instrumentId", nullptr}});
  ASSERT_EQ(created.Status, 201) << created.Raw;
  EXPECT_EQ(Audit("characteristic")[0].Details, "Диаметр (LSL 10, USL 10.5)");
  const std::string path = "/api/characteristics/" + created.Body["id"].dump();

  Json body = created.Body;
  body["instrumentId"] = 3;
  ASSERT_TRUE(db->CreateInstrument({0, "ШЦ-1", "", "", {}, {}, {}, "", "", "", true}).ok());
  ASSERT_TRUE(db->CreateInstrument({0, "ШЦ-2", "", "", {}, {}, {}, "", "", "", true}).ok());
  ASSERT_TRUE(db->CreateInstrument({0, "ШЦ-3", "", "", {}, {}, {}, "", "", "", true}).ok());
  ASSERT_EQ(Put(path, body, engineerCookie).Status, 200);

  body["usl"] = 10.6;
  body["instrumentId"] = nullptr;
  Reply changed = Put(path, body, engineerCookie);
  ASSERT_EQ(changed.Status, 200) << changed.Raw;
  EXPECT_EQ(changed.Body, body);
  EXPECT_EQ(Audit("characteristic")[0].Details, "Диаметр: USL: 10.5 → 10.6; СИ: 3 → —");

  EXPECT_EQ(Put(path, body, engineerCookie).Status, 200);
  EXPECT_EQ(Audit("characteristic")[0].Details, "Диаметр: без изменений");

  // Defaults apply to updates too, and the answer shows them.
  body.erase("dataKind");
  body.erase("subgroupSize");
  body["chartType"] = "XR";
  Reply chart = Put(path, body, engineerCookie);
  EXPECT_EQ(chart.Body["dataKind"], "variable");
  EXPECT_EQ(chart.Body["subgroupSize"], 1);
  EXPECT_EQ(Audit("characteristic")[0].Details, "Диаметр: тип карты: авто → XR");

  // The distribution model is kept and its change recorded.
  body["distribution"] = "weibull";
  Reply model = Put(path, body, engineerCookie);
  EXPECT_EQ(model.Body["distribution"], "weibull");
  EXPECT_EQ(Get(path, engineerCookie).Body["distribution"], "weibull");
  EXPECT_EQ(Audit("characteristic")[0].Details, "Диаметр: модель распределения: normal → weibull");

  // So are the decimals of its figures, set and cleared.
  body["decimals"] = 0;
  EXPECT_EQ(Put(path, body, engineerCookie).Body["decimals"], 0);
  EXPECT_EQ(Get(path, engineerCookie).Body["decimals"], 0);
  EXPECT_EQ(Audit("characteristic")[0].Details, "Диаметр: знаков после запятой: — → 0");
  body["decimals"] = nullptr;
  EXPECT_TRUE(Put(path, body, engineerCookie).Body["decimals"].is_null());
  EXPECT_EQ(Audit("characteristic")[0].Details, "Диаметр: знаков после запятой: 0 → —");

  EXPECT_EQ(Put("/api/characteristics/999", body, engineerCookie).Status, 404);
  EXPECT_EQ(Audit("characteristic").size(), 8u);
}

TEST_F(Catalog, DeletingARecordWithHistoryIsAConflict) {
  const int64_t op = NewOperation(NewProduct("Вал"), "Токарная");
  Reply c = NewCharacteristic({{"operationId", op}, {"name", "Диаметр"}});
  Exec("INSERT INTO sessions (characteristic_id) VALUES (" + c.Body["id"].dump() + ")");
  Reply refused = Del("/api/characteristics/" + c.Body["id"].dump(), engineerCookie);
  EXPECT_EQ(refused.Status, 409);
  EXPECT_EQ(refused.error().rfind("удаление невозможно: по этой ветке есть история измерений/протоколы — деактивируйте "
                                  "запись вместо удаления",
                                  0),
            0u)
      << refused.Raw;
  EXPECT_EQ(Del("/api/operations/" + std::to_string(op), engineerCookie).Status, 409);
  EXPECT_TRUE(Audit("characteristic").size() == 1u && Audit("operation").size() == 1u);
}

TEST_F(Catalog, Instruments) {
  EXPECT_EQ(Post("/api/instruments", {{"designation", " "}}, engineerCookie).error(), "обозначение СИ обязательно");
  const Json full = {{"designation", "ШЦ-I-125"},
                     {"kind", "штангенциркуль"},
                     {"unit", "мм"},
                     {"resolution", 0.01},
                     {"rangeMin", 0},
                     {"rangeMax", 125},
                     {"verifiedAt", "2024-01-10"},
                     {"verifiedUntil", "2025-01-10"},
                     {"note", "инв. 17"}};
  Reply created = Post("/api/instruments", full, engineerCookie);
  ASSERT_EQ(created.Status, 201) << created.Raw;
  Json want = {{"id", created.Body["id"]}};
  want.update(full);
  want["active"] = true;
  EXPECT_EQ(created.Body, want);
  EXPECT_EQ(Get("/api/instruments", engineerCookie).Body, Json::array({want}));

  Reply updated = Put("/api/instruments/" + want["id"].dump(), {{"designation", "ШЦ-II"}}, engineerCookie);
  EXPECT_EQ(updated.Body["resolution"], nullptr);
  EXPECT_EQ(updated.Body["active"], false);
  auto trail = Audit("instrument");
  ASSERT_EQ(trail.size(), 2u);
  EXPECT_EQ(trail[0].Details, "ШЦ-II");
  EXPECT_EQ(trail[1].Details, "ШЦ-I-125");
}

TEST_F(Catalog, UsersAndTheLastAdministrator) {
  for (const char* role : {"Admin", "", "operator"}) {
    Reply r = Post("/api/users", {{"name", "Х"}, {"role", role}}, adminCookie);
    EXPECT_EQ(r.Status, 422) << role;
    EXPECT_EQ(r.error(), "нужны имя и роль (controller/engineer/admin)");
  }
  EXPECT_EQ(Post("/api/users", {{"name", " "}, {"role", "admin"}}, adminCookie).Status, 422);

  const std::string self = "/api/users/" + std::to_string(admin.ID);
  for (const Json& body : {Json{{"name", "Администратор"}, {"role", "engineer"}, {"active", true}},
                           Json{{"name", "Администратор"}, {"role", "admin"}}}) {
    Reply r = Put(self, body, adminCookie);
    EXPECT_EQ(r.Status, 409) << body.dump();
    EXPECT_EQ(r.error(), "это последний активный администратор — сначала назначьте другого");
  }
  EXPECT_EQ(Del(self, adminCookie).Status, 409);
  EXPECT_EQ(Put(self, {{"name", "Главный"}, {"role", "admin"}, {"active", true}}, adminCookie).Status, 200);

  Reply created = Post("/api/users", {{"name", "Петров"}, {"role", "controller"}, {"active", false}}, adminCookie);
  ASSERT_EQ(created.Status, 201);
  EXPECT_EQ(created.Body["active"], true);
  EXPECT_EQ(Put("/api/users/999", {{"name", "Х"}, {"role", "controller"}}, adminCookie).Status, 404);
  EXPECT_EQ(Del("/api/users/" + created.Body["id"].dump(), adminCookie).Status, 204);

  // The user list is open and never carries secrets.
  ASSERT_TRUE(db->SetUserSecret(engineer.ID, "argon2id$v=19$m=8,t=1,p=1$x$y").ok());
  Reply list = Get("/api/users");
  ASSERT_EQ(list.Status, 200);
  for (const Json& u : list.Body) EXPECT_EQ(u.size(), 4u) << u.dump();

  auto trail = Audit("user");
  ASSERT_EQ(trail.size(), 3u);
  EXPECT_EQ(trail[2].Details, "Главный (admin)");
  EXPECT_EQ(trail[1].Details, "Петров (controller)");
  EXPECT_EQ(trail[0].Action, "delete");
  EXPECT_EQ(trail[0].Details, "");
}

TEST_F(Catalog, TreeShowsActiveBranchesWithSuggestedCharts) {
  EXPECT_EQ(Get("/api/tree", engineerCookie).Raw, "[]\n");
  const int64_t shaft = NewProduct("Вал");
  const int64_t hidden = NewProduct("Ось");
  ASSERT_EQ(Put("/api/products/" + std::to_string(hidden), {{"name", "Ось"}}, engineerCookie).Status, 200);
  NewOperation(hidden, "Скрытая");
  const int64_t turning = NewOperation(shaft, "Токарная");
  NewOperation(shaft, "Фрезерная");
  const struct {
    const char* Name;
    Json Extra;
    const char* Suggested;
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
    Json body = {{"operationId", turning}, {"name", c.Name}};
    body.update(c.Extra);
    ASSERT_EQ(NewCharacteristic(body).Status, 201) << body.dump();
  }

  Reply tree = Get("/api/tree", engineerCookie);
  ASSERT_EQ(tree.Status, 200);
  ASSERT_EQ(tree.Body.size(), 1u) << tree.Raw;
  const Json& product = tree.Body[0];
  EXPECT_EQ(product["name"], "Вал");
  ASSERT_EQ(product["operations"].size(), 2u);
  EXPECT_EQ(product["operations"][1]["characteristics"], Json::array());
  const Json& list = product["operations"][0]["characteristics"];
  ASSERT_EQ(list.size(), std::size(chars));
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i]["suggestedChart"], chars[i].Suggested) << i;
  std::vector<std::string> keys;
  for (auto it = list[0].begin(); it != list[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "operationId", "name", "unit", "nominal", "lsl", "usl", "dataKind",
                                            "subgroupSize", "instrumentId", "chartType", "active", "distribution",
                                            "number", "decimals", "suggestedChart"}));
}

TEST_F(Catalog, AuditListingFiltersAndBounds) {
  for (int i = 0; i < 240; ++i)
    ASSERT_TRUE(db->AddAudit({0, "", "a", "update", i % 2 == 0 ? "protocol" : "event", i, ""}).ok());
  auto ids = [](const Reply& r) {
    std::vector<int64_t> out;
    for (const Json& e : r.Body) out.push_back(e["id"]);
    return out;
  };
  EXPECT_EQ(Get("/api/audit?limit=1000", engineerCookie).Body.size(), 200u);
  EXPECT_EQ(Get("/api/audit?limit=abc&before=x", engineerCookie).Body.size(), 200u);
  EXPECT_EQ(Get("/api/audit?limit=240", engineerCookie).Body.size(), 240u);
  EXPECT_EQ(ids(Get("/api/audit?limit=5&before=100&entity=protocol", engineerCookie)),
            (std::vector<int64_t>{99, 97, 95, 93, 91}));
  EXPECT_EQ(ids(Get("/api/audit?limit=2&before=-4", engineerCookie)), (std::vector<int64_t>{240, 239}));
  Reply one = Get("/api/audit?limit=1", engineerCookie);
  std::vector<std::string> keys;
  for (auto it = one.Body[0].begin(); it != one.Body[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "createdAt", "actor", "action", "entity", "entityId", "details",
                                            "changes", "reason"}));
  EXPECT_EQ(Get("/api/audit?entity=nothing", engineerCookie).Raw, "[]\n");
}

TEST_F(AppFixture, AuditedConfigRecordsSuccessfulSavesOnly) {
  const std::string cookie = SessionFor(AddUser("Инженер", "engineer").ID);
  AddUser("Админ", "admin");
  auto send = [&](const char* method, const std::string& body, int want) {
    Reply r = AppFixture::Send({method, "/api/config", body, cookie, {}});
    EXPECT_EQ(r.Status, want) << method << " " << body << ": " << r.Raw;
  };
  send("PUT", R"({"ruleSet":"gost"})", 422);
  send("GET", "", 200);
  send("PUT", "{", 400);
  EXPECT_TRUE(Audit("config").empty());
  send("PUT", R"({"ruleSet":"WE"})", 200);
  auto trail = Audit("config");
  ASSERT_EQ(trail.size(), 1u);
  EXPECT_EQ(trail[0].Actor, "Инженер");
  EXPECT_EQ(trail[0].Action, "update");
  EXPECT_EQ(trail[0].EntityID, 0);
  EXPECT_EQ(trail[0].Details, "справочники и настройки M-REF изменены");
}

TEST_F(Catalog, AFailedAuditRecordIsLoggedAndTheAnswerStands) {
  Exec("CREATE TRIGGER no_audit BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'журнал недоступен'); END");
  ::testing::internal::CaptureStderr();
  Reply r = Post("/api/products", {{"name", "Вал"}}, engineerCookie);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.Status, 201);
  EXPECT_NE(log.find("аудит: create product#" + r.Body["id"].dump() + " не записан: журнал недоступен"),
            std::string::npos)
      << log;
}

}  // namespace
