// The period summary workbook over the real journal: the counts come from
// the protocols stored, whatever the request carries, and only engineers and
// administrators may ask for it.
#include <gtest/gtest.h>

#include "api/app_fixture.h"
#include "read_back.h"

namespace {

using api_test::AppFixture;
using api_test::Json;

class SummaryRoute : public AppFixture {
 protected:
  int64_t Protocol(const std::string& no, const std::string& part, const std::string& status, const std::string& kind) {
    store::Protocol p;
    p.ProtocolNo = no;
    p.PartName = part;
    p.Status = status;
    p.Kind = kind;
    p.Snapshot = "{}";
    auto created = db->CreateProtocol(p);
    EXPECT_TRUE(created.ok()) << created.error().message();
    return created.ok() ? created->ID : 0;
  }
};

TEST_F(SummaryRoute, CountsComeFromTheJournalAndControllersAreRefused) {
  AddUser("Администратор", "admin");
  const std::string engineer = SessionFor(AddUser("Инженер 1", "engineer").ID);
  const std::string controller = SessionFor(AddUser("Контролёр 1", "controller").ID);
  Protocol("SPC-1", "A", "critical", "SPC");
  Protocol("SPC-2", "A", "excellent", "SPC");
  Protocol("MSA-1", "B", "grr-conditional", "MSA");
  ASSERT_TRUE(db->VoidProtocol(Protocol("SPC-3", "A", "critical", "SPC"), "Администратор", "ошибка ввода").ok());

  const Json body = {{"meta", {{"operator", "Инженер 1"}, {"date", "2024-06-01"}}},
                     {"summary", {{"total", 1000}, {"voided", 50}, {"byProduct", {{{"partName", "Z"}}}}}}};
  auto refused = Post("/api/report/summary", body, controller);
  EXPECT_EQ(refused.Status, 403);

  auto r = Post("/api/report/summary", body, engineer);
  ASSERT_EQ(r.Status, 200) << r.Raw.substr(0, 300);
  // B16: SPC protocols without a grade (none here); B17: every SPC protocol in force.
  const Json want = {{"B7", 3},    {"F7", 1},  {"B12", 1}, {"B15", 1},   {"B16", 0},      {"B17", 2},
                     {"A20", "A"}, {"B20", 2}, {"C20", 1}, {"A21", "B"}, {"B21", 1},      {"C21", 0},
                     {"B25", 0},   {"B26", 1}, {"B27", 0}, {"B28", 1},   {"C12", "50,0"}, {"C14", "0,0"}};
  EXPECT_EQ(report_test::ReadBack(r.Raw, "cell", want), "");
}

}  // namespace
