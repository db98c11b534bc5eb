/*
 * Tests the audit log, the key-value metadata and the configuration document on each store kind,
 * branching on OnPostgres where the two databases need different SQL. Audit entries are written
 * either by AddAudit or by a catalogue change that carries an AuditEntry. They are read back with
 * ListAudit, whose arguments are an entity filter, a page limit and an exclusive upper id bound.
 * The configuration tests cover UpdateJSON, which runs a callback over the stored text and must
 * keep writers in order even across two Store objects opened on the same database.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "area_fixture.h"

namespace store {
namespace {

using testing::AreaTest;

class AuditTest : public AreaTest {
 protected:
  // 600 entries: ids 1..600, entity "protocol" on every third id
  // (3, 6, …), "product" on the others.
  void Fill() {
    // A recursive CTE counts i from 1 to 600 in one statement, so ids follow insertion order and
    // the cases below can predict which ids each filter returns.
    Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
        "INSERT INTO audit_log (action, entity, entity_id) "
        "SELECT 'create', CASE WHEN i % 3 = 0 THEN 'protocol' ELSE 'product' END, i FROM n");
  }
};

TEST_P(AuditTest, AddTakesIdAndTimeFromTheDatabase) {
  // The id 77 and the old timestamp given here are expected not to survive: the database assigns
  // both.
  AuditEntry e{77, "1999-01-01T00:00:00Z", "Иванов И.И.", "update", "characteristic", 5, "Диаметр: без изменений"};
  ASSERT_TRUE(store_->AddAudit(e).ok());
  // An entry with no actor, no details and entity id 0 is still accepted.
  ASSERT_TRUE(store_->AddAudit(AuditEntry{0, "", "", "update", "config", 0, ""}).ok());

  // Limit 0 and bound 0 select the defaults, so both entries come back newest first and index 1
  // holds the first one added.
  auto list = store_->ListAudit("", 0, 0);
  ASSERT_TRUE(list.ok()) << list.error().message();
  ASSERT_EQ(list->size(), 2u);
  const AuditEntry& got = (*list)[1];
  EXPECT_EQ(got.ID, 1);
  // Whole-second UTC text ending in Z, with no fractional part.
  EXPECT_TRUE(std::regex_match(got.CreatedAt, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << got.CreatedAt;
  EXPECT_NE(got.CreatedAt, "1999-01-01T00:00:00Z");
  EXPECT_EQ(got.Actor, "Иванов И.И.");
  EXPECT_EQ(got.Action, "update");
  EXPECT_EQ(got.Entity, "characteristic");
  EXPECT_EQ(got.EntityID, 5);
  EXPECT_EQ(got.Details, "Диаметр: без изменений");
  // The second entry got the next id, 2, and sorts first.
  EXPECT_EQ((*list)[0].ID, 2);
}

TEST_P(AuditTest, ListFiltersAndBounds) {
  Fill();
  struct Case {
    std::string Entity;
    int64_t Limit, Before;
    size_t WantSize;
    int64_t WantFirst;  // id of the first (newest) entry
  };
  // Traced against Fill: limit 0, a negative limit and 501 all give the default page of 200, while
  // 500 is taken as is, so a limit over 500 is not clipped to 500. A bound of 0 or below is
  // ignored, bound 1 leaves nothing, and bound 5 gives ids 4 down to 1. For "protocol" below 40,
  // the multiples of 3 from 3 to 39 make 13 rows starting at 39. Below 100 with limit 5 the result
  // is 99, 96, 93, 90, 87. An unknown entity gives an empty list, not an error.
  const Case cases[] = {
      {"", 0, 0, 200, 600},        {"", -5, 0, 200, 600},       {"", 501, 0, 200, 600}, {"", 500, 0, 500, 600},
      {"", 1, 0, 1, 600},          {"", 10, -3, 10, 600},       {"", 10, 1, 0, 0},      {"", 10, 5, 4, 4},
      {"protocol", 0, 40, 13, 39}, {"protocol", 5, 100, 5, 99}, {"event", 0, 0, 0, 0},
  };
  for (const Case& tc : cases) {
    const std::string what = "entity=" + tc.Entity + " limit=" + std::to_string(tc.Limit) +
                             " before=" + std::to_string(tc.Before);
    auto list = store_->ListAudit(tc.Entity, tc.Limit, tc.Before);
    ASSERT_TRUE(list.ok()) << what << ": " << list.error().message();
    ASSERT_EQ(list->size(), tc.WantSize) << what;
    // An empty result is fully checked by its size already.
    if (list->empty()) continue;
    EXPECT_EQ(list->front().ID, tc.WantFirst) << what;
    for (size_t i = 0; i < list->size(); ++i) {
      const AuditEntry& e = (*list)[i];
      if (i > 0) {
        EXPECT_LT(e.ID, (*list)[i - 1].ID) << what;  // newest first
      }
      if (!tc.Entity.empty()) {
        EXPECT_EQ(e.Entity, tc.Entity) << what;
      }
      // Only a bound of 1 or more filters, so the -3 case is exempt.
      if (tc.Before >= 1) {
        EXPECT_LT(e.ID, tc.Before) << what;
      }
    }
  }
}

TEST_P(AuditTest, PagingBackWithTheSmallestIdReachesTheStart) {
  Fill();
  int64_t before = 0;
  size_t seen = 0;
  for (;;) {
    auto page = store_->ListAudit("", 250, before);
    ASSERT_TRUE(page.ok());
    if (page->empty()) break;
    seen += page->size();
    // The oldest id of each page becomes the exclusive bound of the next. The pages run 600..351,
    // then 350..101, then 100..1, and then an empty page below 1 ends the loop with before left at
    // 1.
    before = page->back().ID;
  }
  EXPECT_EQ(seen, 600u);
  EXPECT_EQ(before, 1);
}

// A change and its audit record are one transaction: both are stored, or
// neither.
TEST_P(AuditTest, AChangeAndItsRecordAreStoredTogether) {
  const AuditEntry note{0, "", "Анна", "create", "product", 0, "Вал"};
  // The note carries entity id 0; the store fills in the new product's id, which the trail check
  // below confirms.
  auto created = store_->CreateProduct(Product{0, "Вал", "", true}, note);
  ASSERT_TRUE(created.ok()) << created.error().message();
  auto trail = store_->ListAudit("product", 10, 0);
  ASSERT_EQ(trail->size(), 1u);
  EXPECT_EQ((*trail)[0].EntityID, created->ID);  // the new row's id
  EXPECT_EQ((*trail)[0].Actor, "Анна");

  // A change that fails writes no record.
  EXPECT_TRUE(store_->DeleteProduct(999, {0, "", "Анна", "delete", "product", 999, ""}).error().Is(ErrNotFound));
  // Only the create's record exists: the failed delete of id 999 added none.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM audit_log"), 1);

  // A record that takes the whole transaction down takes the change with it
  // (on PostgreSQL: the server ends the connection mid-transaction).
  if (OnPostgres()) {
    // A BEFORE INSERT trigger that terminates its own backend drops the connection inside the
    // store's transaction, so neither the product row nor the audit row can commit.
    Exec(
        "CREATE FUNCTION audit_gone() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$; "
        "CREATE TRIGGER audit_gone BEFORE INSERT ON audit_log FOR EACH ROW EXECUTE FUNCTION audit_gone()");
  } else {
    // RAISE(ROLLBACK) in SQLite undoes the whole transaction rather than just the audit insert,
    // matching the PostgreSQL case.
    Exec("CREATE TRIGGER audit_gone BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ROLLBACK, 'журнал недоступен'); END");
  }
  auto lost = store_->CreateProduct(Product{0, "Ось", "", true}, note);
  ASSERT_FALSE(lost.ok());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM products WHERE name = 'Ось'"), 0);
  // With the trigger still in place an update is refused as well, so the single product row keeps
  // its first name.
  EXPECT_FALSE(store_->UpdateProduct(Product{created->ID, "Вал-2", "", true}, note).ok());
  EXPECT_EQ(Text("SELECT name FROM products"), "Вал");
}

TEST_P(AuditTest, ARefusedRecordIsLoggedAndTheChangeStands) {
  if (OnPostgres()) {
    Exec(
        "CREATE FUNCTION audit_refused() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'журнал недоступен'; END $$; "
        "CREATE TRIGGER audit_refused BEFORE INSERT ON audit_log FOR EACH ROW EXECUTE FUNCTION audit_refused()");
  } else {
    // Unlike the ROLLBACK trigger above, RAISE(ABORT) fails only the audit INSERT statement, and
    // RAISE EXCEPTION on PostgreSQL is an ordinary statement error rather than a dropped
    // connection. Here the product must stay stored and the lost record must be reported.
    Exec("CREATE TRIGGER audit_refused BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'журнал недоступен'); END");
  }
  ::testing::internal::CaptureStderr();
  // Stderr is captured around this one call, so the message check sees only what this create
  // wrote.
  auto created = store_->CreateProduct(Product{0, "Вал", "", true}, {0, "", "Анна", "create", "product", 0, "Вал"});
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(created.ok()) << created.error().message();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM products"), 1);
  // The report has the form action entity#id, followed by the refusal text the trigger raised.
  EXPECT_NE(log.find("аудит: create product#" + std::to_string(created->ID) + " не записан: журнал недоступен"),
            std::string::npos)
      << log;
}

class MetaTest : public AreaTest {};

TEST_P(MetaTest, MissingKeyIsEmptyAndSetReplaces) {
  // A key never set reads as an empty string with an ok status, not as ErrNotFound.
  auto v = store_->GetMeta("backup.last");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(*v, "");

  ASSERT_TRUE(store_->SetMeta("backup.last", "2024-05-31T14:03:00Z").ok());
  ASSERT_TRUE(store_->SetMeta("backup.last", "2024-06-01T08:00:00Z").ok());
  ASSERT_TRUE(store_->SetMeta("other", "x").ok());
  EXPECT_EQ(*store_->GetMeta("backup.last"), "2024-06-01T08:00:00Z");
  // The second SetMeta replaced the key's row rather than adding one.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM app_meta WHERE k = 'backup.last'"), 1);
}

// The configuration document: replaced whole, or updated in one step that
// no other writer can split (the protocol number's draw), also by another
// store on the same database.
TEST_P(MetaTest, ConfigurationUpdatesAreWholeAndSerialisedAcrossStores) {
  // Before any save, LoadJSON succeeds but reports Found as false.
  auto none = store_->LoadJSON();
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->Found);
  // The callback's error comes back unchanged as UpdateJSON's error, and the document stays
  // absent.
  auto refused = store_->UpdateJSON(
      [](const ConfigDocument&) -> util::Result<std::string> { return util::Error("счётчик номеров SPC исчерпан"); });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "счётчик номеров SPC исчерпан");
  EXPECT_FALSE(store_->LoadJSON()->Found) << "a refused change stores nothing";

  ASSERT_TRUE(store_->SaveJSON("0").ok());
  // ConfigVersion yields an optional: empty on the other store kind, a value on PostgreSQL that
  // the end of the test compares against.
  auto stamp = store_->ConfigVersion();
  ASSERT_TRUE(stamp.ok());
  EXPECT_EQ(stamp->has_value(), OnPostgres()) << "only a shared database has a stamp";

  auto other = Store::Open(dbSetting_);
  ASSERT_TRUE(other.ok()) << other.error().message();
  constexpr int kThreads = 4, kEach = 20;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Even threads use the fixture's store and odd ones the second Store, so increments race
      // both within one store and across stores.
      Store& s = t % 2 == 0 ? *store_ : **other;
      for (int i = 0; i < kEach; ++i) {
        // Each update reads the text, adds one and writes it back. If two updates ever read the
        // same value, one increment would be lost and the total would fall short of 4 × 20 = 80.
        auto r = s.UpdateJSON(
            [](const ConfigDocument& d) -> util::Result<std::string> { return std::to_string(std::stoi(d.Text) + 1); });
        ASSERT_TRUE(r.ok()) << r.error().message();
      }
    });
  }
  for (auto& th : threads) th.join();
  // The result is read through the second store, so its view of the document is checked too.
  EXPECT_EQ((*other)->LoadJSON()->Text, std::to_string(kThreads * kEach));
  if (OnPostgres()) {
    EXPECT_NE(*(*other)->ConfigVersion(), *stamp) << "every save moves the stamp";
  }
}

KVARTA_ALL_STORES(AuditTest);
KVARTA_ALL_STORES(MetaTest);

}  // namespace
}  // namespace store
