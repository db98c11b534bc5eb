// The audit trail's endpoints through the whole handler: the chain's check
// (intact, tampered, refused below administrators), the trail's workbook,
// the changes and reason of a record, and the anchor a saved protocol gets.
#include <gtest/gtest.h>

#include <string>

#include "../report/read_back.h"
#include "app_fixture.h"

namespace {

using api_test::AppFixture;
using api_test::Json;
using api_test::Reply;

class AuditAPI : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    admin = SessionFor(AddUser("Админов", "admin").ID);
    engineer = SessionFor(AddUser("Инженеров", "engineer").ID);
    controller = SessionFor(AddUser("Иванов", "controller").ID);
    for (const char* name : {"Вал", "Ось", "Втулка", "Шестерня"})
      ASSERT_EQ(Post("/api/products", {{"name", name}}, engineer).Status, 201);
  }
  // What someone holding the database file does first.
  void DropTriggers() { Exec("DROP TRIGGER audit_log_no_update; DROP TRIGGER audit_log_no_delete"); }

  std::string admin, engineer, controller;
};

TEST_F(AuditAPI, VerifyAnswersTheChainIntactOrItsFirstBrokenRecord) {
  auto clean = Get("/api/audit/verify", admin);
  ASSERT_EQ(clean.Status, 200) << clean.Raw;
  EXPECT_EQ(clean.Body, Json({{"checked", 4}, {"firstBroken", nullptr}, {"gaps", Json::array()}}));

  DropTriggers();
  Exec("DELETE FROM audit_log WHERE id = 2; UPDATE audit_log SET details = 'Ось' WHERE id = 4");
  auto broken = Get("/api/audit/verify", admin);
  ASSERT_EQ(broken.Status, 200) << broken.Raw;
  EXPECT_EQ(broken.Body, Json({{"checked", 3}, {"firstBroken", 3}, {"gaps", {{2, 2}}}}));
}

TEST_F(AuditAPI, OnlyAdministratorsVerifyEngineersExport) {
  EXPECT_EQ(Get("/api/audit/verify", engineer).Status, 403);
  EXPECT_EQ(Get("/api/audit/verify", controller).Status, 403);
  EXPECT_EQ(Get("/api/audit/verify").Status, 401);
  EXPECT_EQ(Get("/api/audit/export", controller).Status, 403);
}

TEST_F(AuditAPI, ExportIsTheFilteredTrailAsAWorkbook) {
  ASSERT_EQ(Post("/api/protocols", {{"paramName", "Диаметр"}, {"snapshot", {{"chartType", "XMR"}}}}, controller).Status,
            201);
  auto all = Get("/api/audit/export", engineer);
  ASSERT_EQ(all.Status, 200) << all.Raw.substr(0, 300);
  EXPECT_EQ(all.HeaderFields.Get("Content-Type"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_EQ(all.HeaderFields.Get("Content-Disposition").rfind("attachment; filename=\"audit.xlsx\"", 0), 0u);
  EXPECT_EQ(report_test::ReadBack(all.Raw, "texts", {"Шестерня", "создание", "Инженеров", "product", "protocol"}), "");

  auto products = Get("/api/audit/export?entity=product", engineer);
  ASSERT_EQ(products.Status, 200);
  EXPECT_EQ(report_test::ReadBack(products.Raw, "texts", {"Вал", "Шестерня"}), "");
  EXPECT_NE(report_test::ReadBack(products.Raw, "texts", {"protocol"}), "");
}

TEST_F(AuditAPI, ListedRecordsCarryChangesAndReason) {
  Exec("DROP TRIGGER audit_log_no_update");  // a record with changes, as the store would write one
  Exec(R"(UPDATE audit_log SET changes = '{"name":["Вал","Вал-2"]}', reason = 'опечатка' WHERE id = 1)");
  auto list = Get("/api/audit?entity=product", engineer);
  ASSERT_EQ(list.Status, 200);
  const Json& first = list.Body.back();
  EXPECT_EQ(first["changes"], Json({{"name", {"Вал", "Вал-2"}}}));
  EXPECT_EQ(first["reason"], "опечатка");
  EXPECT_EQ(list.Body.front()["changes"], Json::object());
  EXPECT_EQ(list.Body.front()["reason"], "");
}

// A catalogue change may carry its reason: in the record's body for a change,
// in the query for a deletion. A blank reason is none; a short or wrong one is
// refused and nothing changes.
TEST_F(AuditAPI, CatalogueChangesKeepTheReasonGiven) {
  Reply renamed = Put("/api/products/1", {{"name", "Вал-2"}, {"reason", "  уточнён чертёж "}}, engineer);
  ASSERT_EQ(renamed.Status, 200) << renamed.Raw;
  EXPECT_FALSE(renamed.Body.contains("reason"));
  ASSERT_EQ(Put("/api/products/2", {{"name", "Ось-2"}, {"reason", " "}}, engineer).Status, 200);
  ASSERT_EQ(Del("/api/products/3?reason=%D0%B8%D0%B7%D0%B4%D0%B5%D0%BB%D0%B8%D0%B5%20%D1%81%D0%BD%D1%8F%D1%82%D0%BE",
                engineer)
                .Status,
            204);
  auto updates = Audit("product");
  ASSERT_GE(updates.size(), 3u);
  EXPECT_EQ(updates[0].Action, "delete");
  EXPECT_EQ(updates[0].Reason, "изделие снято");
  EXPECT_EQ(updates[1].Reason, "");
  EXPECT_EQ(updates[2].Reason, "уточнён чертёж");

  const size_t before = Audit().size();
  struct Case {
    std::string Method, Target;
    Json Body;
    int Status;
  } cases[] = {
      {"PUT", "/api/products/4", {{"name", "Шестерня-2"}, {"reason", "да"}}, 422},
      {"PUT", "/api/products/4", {{"name", "Шестерня-2"}, {"reason", 5}}, 400},
      {"PUT", "/api/products/4", {{"name", "Шестерня-2"}, {"reason", std::string(1001, 'x')}}, 422},
      {"DELETE", "/api/products/4?reason=abc", nullptr, 422},
  };
  for (const Case& c : cases) {
    Reply r = c.Method == "PUT" ? Put(c.Target, c.Body, engineer) : Del(c.Target, engineer);
    EXPECT_EQ(r.Status, c.Status) << c.Method << " " << c.Body.dump() << " " << r.Raw;
    EXPECT_TRUE(r.Body["error"].is_string()) << r.Raw;
  }
  for (const Json& p : Get("/api/products", engineer).Body) {
    if (p["id"] == 4) EXPECT_EQ(p["name"], "Шестерня");
  }
  EXPECT_EQ(Audit().size(), before);
  EXPECT_EQ(Put("/api/products/4", {{"name", "Шестерня-2"}, {"reason", "да"}}, engineer).Body["error"],
            "причина изменения — не менее 5 символов (или оставьте поле пустым)");
}

// The chain's head after the protocol's own record: answered, kept in the
// stored snapshot, named by the database information, and checked by the
// chain's verification against the tail.
TEST_F(AuditAPI, ASavedProtocolIsAnchoredInTheChain) {
  auto saved = Post("/api/protocols",
                    {{"paramName", "Диаметр"}, {"snapshot", {{"chartType", "XMR"}, {"auditAnchor", "подделка"}}}},
                    controller);
  ASSERT_EQ(saved.Status, 201) << saved.Raw;
  const Json anchor = saved.Body["auditAnchor"];
  ASSERT_EQ(anchor["record"], 5) << saved.Raw;
  ASSERT_EQ(anchor["hash16"].get<std::string>().size(), 16u);

  auto stored = Get("/api/protocols/" + std::to_string(saved.Body["id"].get<int64_t>()), controller);
  ASSERT_EQ(stored.Status, 200);
  EXPECT_EQ(stored.Body["snapshot"]["auditAnchor"], anchor);
  EXPECT_EQ(stored.Body["snapshot"]["meta"]["protocolNo"], saved.Body["protocolNo"]);

  auto info = Get("/api/backup/info", admin);
  ASSERT_EQ(info.Status, 200);
  EXPECT_EQ(info.Body["auditHead"], anchor);

  // The tail cut off together with the protocol's record: the stored
  // anchor finds it.
  DropTriggers();
  Exec("DELETE FROM audit_log WHERE chain_pos >= 5");
  auto v = Get("/api/audit/verify", admin);
  EXPECT_EQ(v.Body["firstBroken"], 5) << v.Raw;
}

}  // namespace
