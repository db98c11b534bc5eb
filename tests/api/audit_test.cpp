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
