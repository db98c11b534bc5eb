// Applying an import in the store: passports created and changed, values
// appended to drafts, all or nothing; and two instances importing at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "area_fixture.h"
#include "store/errors.h"

namespace store::testing {
namespace {

// Each test starts from one product with one operation holding the stored characteristic
// "Диаметр". diameter_ keeps that row's ID so that items can address it.
class ImportTest : public AreaTest {
 protected:
  void SetUp() override {
    AreaTest::SetUp();
    op_ = AddOperation(AddProduct("Вал"), "Токарная");
    diameter_ = Passport(op_, "Диаметр");
    // The passport is built without an ID, and the inserted row's ID is copied back so that later
    // plans and SQL queries refer to the stored characteristic.
    diameter_.ID = AddCharacteristic(diameter_);
  }

  // A plan against the operation as it is now.
  ImportPlan Plan(std::vector<ImportItem> items) {
    // Expected records the catalogue as listed now, and ApplyImport refuses a plan whose Expected
    // no longer matches (see the stale case below). A plan must therefore be built after any
    // catalogue change it depends on. If listing fails, Expected stays empty and the EXPECT
    // records the failure.
    ImportPlan plan;
    plan.OperationID = op_;
    auto current = store_->ListCharacteristics(op_);
    EXPECT_TRUE(current.ok());
    if (current.ok()) plan.Expected = *current;
    plan.Items = std::move(items);
    return plan;
  }
  static ImportItem Values(const Characteristic& ch, std::vector<std::string> cells, std::string batch = "") {
    ImportItem item;
    item.Passport = ch;
    item.Cells = std::move(cells);
    item.BatchNo = std::move(batch);
    return item;
  }
  // Reads one column of the characteristic's draft session row. The column name is spliced into
  // the SQL as given and is only passed fixed names here.
  std::string Draft(int64_t characteristicID, const std::string& column = "values_json") {
    return Text("SELECT " + column +
                " FROM sessions WHERE status = 'draft' AND characteristic_id = " + std::to_string(characteristicID));
  }
  void ExpectWholeChain() {
    // Empty options check the whole audit chain. A passing chain has no broken link and no gap.
    auto chain = store_->VerifyAuditChain({});
    ASSERT_TRUE(chain.ok()) << chain.error().message();
    EXPECT_FALSE(chain->FirstBroken.has_value());
    EXPECT_TRUE(chain->Gaps.empty());
  }
  // The import's own audit entry. The first test expects it to be logged as action "import" on
  // entity "operation" with op_ as the entity ID and the file name as details.
  AuditEntry Entry() { return AuditEntry{0, "", "Анна", "import", "operation", op_, "файл.dfq"}; }

  int64_t op_ = 0;
  Characteristic diameter_;
};

// Trace: the draft ["10.1","",""] receives "10.2" and "10.3" into its two blank cells rather than
// after them, giving three cells. The counts are Values = 2 + 1 = 3, one Updated (Changed) and one
// Created.
TEST_P(ImportTest, CreatesChangesAndAppendsWithOneAuditRecordPerPassport) {
  // An unfilled grid's blank cells give way to the imported values; the
  // draft keeps its batch.
  Exec("INSERT INTO sessions (characteristic_id, values_json, batch_no) VALUES (" + std::to_string(diameter_.ID) +
       ", '[\"10.1\",\"\",\"\"]', 'П-7')");
  Characteristic changed = diameter_;
  // The changed USL plus Changed = true makes this item count as an update, and the new limit must
  // be stored.
  changed.USL = 10.5;
  ImportItem update = Values(changed, {"10.2", "10.3"}, "П-9");
  update.Changed = true;
  update.Details = "изменена";
  // The passport names operation 0, yet the created row is expected under op_, so the plan's
  // OperationID decides where new passports go.
  Characteristic fresh = Passport(0, "Длина");
  fresh.Number = "1.1";
  ImportItem create = Values(fresh, {"55"}, "П-9");
  create.Details = "создана";

  auto out = store_->ApplyImport(Plan({update, create}), Entry());
  ASSERT_TRUE(out.ok()) << out.error().message();
  EXPECT_EQ(out->Created, 1);
  EXPECT_EQ(out->Updated, 1);
  EXPECT_EQ(out->Unchanged, 0);
  EXPECT_EQ(out->Values, 3);

  EXPECT_EQ(Draft(diameter_.ID), R"(["10.1","10.2","10.3"])");
  // The existing draft keeps "П-7", so the item's batch only applies to a draft the import
  // creates, as "П-9" does for "Длина" below.
  EXPECT_EQ(Draft(diameter_.ID, "batch_no"), "П-7");
  EXPECT_EQ(store_->GetCharacteristic(diameter_.ID)->USL, 10.5);
  auto list = store_->ListCharacteristics(op_);
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 2u);
  // Both names start with "Д", and "и" sorts before "л" in UTF-8 bytes, so "Длина" is second.
  const Characteristic& length = (*list)[1];  // after "Диаметр" by bytes
  EXPECT_EQ(length.Name, "Длина");
  EXPECT_EQ(length.OperationID, op_);
  EXPECT_EQ(length.Number, "1.1");
  EXPECT_EQ(Draft(length.ID), R"(["55"])");
  EXPECT_EQ(Draft(length.ID, "batch_no"), "П-9");

  // In order: the passports, then the import itself.
  auto audit = store_->ListAudit("", 10, 0);
  ASSERT_TRUE(audit.ok()) << audit.error().message();
  ASSERT_EQ(audit->size(), 3u);
  EXPECT_EQ((*audit)[2].Action + " " + (*audit)[2].Details, "update изменена");
  EXPECT_EQ((*audit)[2].EntityID, diameter_.ID);
  EXPECT_EQ((*audit)[1].Action + " " + (*audit)[1].Details, "create создана");
  EXPECT_EQ((*audit)[1].EntityID, length.ID);
  EXPECT_EQ((*audit)[0].Action + " " + (*audit)[0].Entity + " " + (*audit)[0].Details, "import operation файл.dfq");
  ExpectWholeChain();
}

// Each refused plan must leave no session, no new characteristic and no audit record. This
// includes plans whose earlier items were valid.
TEST_P(ImportTest, RefusalsLeaveEverythingAsItWas) {
  Characteristic other = Passport(op_, "Биение");
  // "Биение" gets an XMR baseline with subgroup size 1, which the resized passport below tries to
  // change.
  other.ID = AddCharacteristic(other);
  Exec("INSERT INTO baselines (characteristic_id, chart_type, subgroup_size, cl, points, reason) VALUES (" +
       std::to_string(other.ID) + ", 'XMR', 1, 10, 20, 'а')");
  // Expected here lists both characteristics, so each case starts from a plan that matches the
  // catalogue.
  const ImportPlan before = Plan({});
  Characteristic resized = other;
  resized.SubgroupSize = 5;
  ImportItem keepsChart = Values(resized, {"1"});
  keepsChart.Changed = true;

  struct Case {
    const char* Name;
    ImportPlan Plan;
    const util::ErrorClass* Class;
    std::string Message;
  };
  ImportPlan stale = before;
  // Dropping one expected passport makes the plan disagree with the stored catalogue.
  stale.Expected.pop_back();
  ImportPlan baseline = before;
  // The valid diameter item comes first, so the unchanged sessions count shows its draft was not
  // kept when the second item was refused.
  baseline.Items = {Values(diameter_, {"9.9"}), keepsChart};
  ImportPlan noUser = before;
  // A new passport followed by a draft for user 777, who has no user row. The foreign key failure
  // must also undo the created "Длина", which the characteristics count of 2 checks.
  noUser.Items = {Values(Passport(0, "Длина"), {}), Values(diameter_, {"9.9"})};
  noUser.UserID = 777;
  const Case cases[] = {
      {"a catalogue changed since the preview", stale, &ErrCatalogChanged, std::string(ErrCatalogChanged.Message)},
      {"a chart kept by a baseline", baseline, &ErrBaselineKeepsChart,
       "характеристика «Биение»: " + std::string(ErrBaselineKeepsChart.Message)},
      {"a draft for a missing user", noUser, &ErrInUse,
       std::string(ErrInUse.Message) + ": FOREIGN KEY constraint failed"},
  };
  // Counted once before the loop, so every refusal must leave the audit log at this count.
  const int64_t records = Count("SELECT COUNT(*) FROM audit_log");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto out = store_->ApplyImport(c.Plan, Entry());
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().Class(), c.Class);
    EXPECT_EQ(out.error().message(), c.Message);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM sessions"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM characteristics"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM audit_log"), records);
  }
  // The store is left usable.
  EXPECT_TRUE(store_->ApplyImport(Plan({Values(diameter_, {"9.9"})}), Entry()).ok());
  EXPECT_EQ(Draft(diameter_.ID), R"(["9.9"])");
}

// Two instances of the program on one PostgreSQL database.
class ImportInstancesTest : public ImportTest {};

// Two imports into one characteristic at once, from two instances, over and
// over: every one lands in the one draft, each import's values together.
TEST_P(ImportInstancesTest, ConcurrentImportsIntoOneCharacteristicShareOneDraft) {
  // A second Store opened on the same database setting plays the other instance.
  auto second = Store::Open(dbSetting_);
  ASSERT_TRUE(second.ok()) << second.error().message();
  constexpr int kRounds = 15;
  // Built once before the threads start. Value-only imports leave the catalogue as it is, so this
  // Expected stays valid for every round on both instances.
  const ImportPlan base = Plan({});
  // Round i of instance "A" imports cells "Ai" + "a" and "Ai" + "b", for example "A3a","A3b", so
  // each import's pair can be found afterwards.
  auto run = [&](Store& s, const std::string& who) {
    for (int i = 0; i < kRounds; ++i) {
      ImportPlan plan = base;
      const std::string tag = who + std::to_string(i);
      plan.Items = {Values(diameter_, {tag + "a", tag + "b"})};
      auto out = s.ApplyImport(plan, Entry());
      EXPECT_TRUE(out.ok()) << out.error().message();
    }
  };
  std::thread a([&] { run(*store_, "A"); });
  std::thread b([&] { run(**second, "B"); });
  a.join();
  b.join();

  // However the 30 imports interleave, they must share one draft row, never creating a second.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sessions"), 1);
  const std::string cells = Draft(diameter_.ID);
  for (const char* who : {"A", "B"}) {
    for (int i = 0; i < kRounds; ++i) {
      const std::string tag = who + std::to_string(i);
      // Each pair must appear adjacent, so no import's values were split by another's.
      EXPECT_NE(cells.find("\"" + tag + "a\",\"" + tag + "b\""), std::string::npos) << tag << " in " << cells;
    }
  }
  // 2 instances × 15 rounds × 2 cells = 60 cells, which makes 59 commas. No tag contains a comma,
  // so any lost or extra cell would change this count.
  EXPECT_EQ(std::count(cells.begin(), cells.end(), ','), 4 * kRounds - 1);
  ExpectWholeChain();
}

KVARTA_ALL_STORES(ImportTest);
#ifdef KVARTA_POSTGRES
// This suite needs two instances on a real shared server, so it runs only when PostgreSQL support
// is built in.
INSTANTIATE_TEST_SUITE_P(Stores, ImportInstancesTest, ::testing::Values(StoreKind::Postgres), StoreKindName);
#else
// Without PostgreSQL the suite has no instantiation, and this stops gtest from reporting that as a
// failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ImportInstancesTest);
#endif

}  // namespace
}  // namespace store::testing
