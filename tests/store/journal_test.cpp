// Drafts, process events and the protocol journal in the store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "area_fixture.h"
#include "store/errors.h"
#include "store/fold_case.h"
#include "store/migrate.h"
#include "store/store.h"
#include "store_testing.h"
#include "util/clock.h"

namespace store {
namespace {

using testing::AreaTest;
using testing::TempDir;

// Characteristics 1 ("Диаметр") and 2 ("Длина") are referred to by ID, which relies on fresh
// tables.
class JournalStore : public AreaTest {
 protected:
  void SetUp() override {
    AreaTest::SetUp();
    Exec(
        "INSERT INTO products (name) VALUES ('Вал');"
        "INSERT INTO operations (product_id, name) VALUES (1, 'Токарная');"
        "INSERT INTO characteristics (operation_id, name) VALUES (1, 'Диаметр'), (1, 'Длина');");
  }

  // A protocol stored straight in the table, with its creation time.
  void ProtocolAt(const std::string& no, const std::string& createdAt, const std::string& kind = "SPC",
                  const std::string& part = "", const std::string& status = "", const std::string& voidedAt = "") {
    Exec(
        "INSERT INTO protocols (protocol_no, snapshot_json, created_at, kind, part_name, status, voided_at) VALUES ('" +
        no + "', '{}', '" + createdAt + "', '" + kind + "', '" + part + "', '" + status + "', '" + voidedAt + "')");
    IndexForSearch();
  }

  // The search rows of protocols stored straight in the table, which the
  // file store's trigger adds by itself; on PostgreSQL the store writes
  // them when it saves a protocol, so here the test does (lower() folds as
  // FoldCase for the ASCII texts stored this way).
  void IndexForSearch() {
    if (!OnPostgres()) return;
    // NOT IN limits each call to protocols not yet indexed, so calling it after every insert adds
    // no duplicates.
    Exec(
        "INSERT INTO protocol_search SELECT id, created_at, kind, lower(protocol_no), lower(param_name), "
        "lower(part_name), lower(operator), lower(batch_no) FROM protocols "
        "WHERE id NOT IN (SELECT protocol_id FROM protocol_search)");
  }

  // A failed list records the failure and yields no numbers, so the caller's comparison fails too.
  std::vector<std::string> Numbers(const util::Result<std::vector<ProtocolSummary>>& list) {
    EXPECT_TRUE(list.ok()) << list.error().message();
    std::vector<std::string> out;
    if (list.ok())
      for (const auto& p : *list) out.push_back(p.ProtocolNo);
    return out;
  }
};

// A draft is shared until it is completed. After that it is no longer found as a draft, it keeps
// its cells, and the next CreateSession starts an empty one.
TEST_P(JournalStore, OneDraftPerCharacteristicUntilItIsDone) {
  auto first = store_->CreateSession(1, std::nullopt);
  auto second = store_->CreateSession(1, 7);  // a second terminal: the same draft, user unchanged
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(second->ID, first->ID);
  EXPECT_FALSE(second->UserID.has_value());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sessions"), 1);

  ASSERT_TRUE(store_->UpdateDraft(first->ID, {"12.5", "", "12.7"}, "П-7").ok());
  auto draft = store_->DraftByCharacteristic(1);
  ASSERT_TRUE(draft.ok());
  EXPECT_EQ(draft->Cells, (std::vector<std::string>{"12.5", "", "12.7"}));
  EXPECT_EQ(draft->BatchNo, "П-7");
  EXPECT_EQ(draft->Status, kSessionDraft);

  ASSERT_TRUE(store_->CompleteSession(first->ID).ok());
  // Only drafts can be completed or updated, so the second attempt finds nothing.
  EXPECT_TRUE(store_->CompleteSession(first->ID).error().Is(ErrNotFound));
  EXPECT_TRUE(store_->UpdateDraft(first->ID, {"1"}, "").error().Is(ErrNotFound));
  EXPECT_TRUE(store_->DraftByCharacteristic(1).error().Is(ErrNotFound));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sessions WHERE values_json = '[\"12.5\",\"\",\"12.7\"]'"), 1);

  auto next = store_->CreateSession(1, std::nullopt);
  ASSERT_TRUE(next.ok());
  EXPECT_NE(next->ID, first->ID);
  EXPECT_TRUE(next->Cells.empty());

  // Characteristic 99 has no row, and creating a draft for it is refused as ErrInUse.
  EXPECT_TRUE(store_->CreateSession(99, std::nullopt).error().Is(ErrInUse));
}

TEST_P(JournalStore, UpdatingADraftSetsUpdatedAtToNow) {
  // created_at and updated_at are both set far in the past, so only a write by UpdateDraft can
  // move updated_at. This row gets ID 1.
  Exec(
      "INSERT INTO sessions (characteristic_id, created_at, updated_at)"
      " VALUES (1, '2000-01-01T00:00:00Z', '2000-01-01T00:00:00Z')");
  const std::string before = util::UtcNow();
  ASSERT_TRUE(store_->UpdateDraft(1, {"1"}, "П-7").ok());
  const std::string after = util::UtcNow();
  const std::string updated = Text("SELECT updated_at FROM sessions WHERE id = 1");
  // The timestamps are compared as strings, which orders them correctly when both use UtcNow's
  // fixed-width format.
  EXPECT_GE(updated, before);
  EXPECT_LE(updated, after);
  EXPECT_EQ(Text("SELECT created_at FROM sessions WHERE id = 1"), "2000-01-01T00:00:00Z");
}

// Stored values that are not a JSON array of strings (null, numbers, truncated JSON, an object)
// read as no cells rather than as an error.
TEST_P(JournalStore, StoredCellsThatAreNotTextsReadAsNone) {
  for (const char* stored : {"null", "[1,2]", "[\"a\",", "{}"}) {
    Exec("DELETE FROM sessions");
    Exec(std::string("INSERT INTO sessions (characteristic_id, values_json) VALUES (2, '") + stored + "')");
    auto s = store_->DraftByCharacteristic(2);
    ASSERT_TRUE(s.ok()) << stored;
    EXPECT_TRUE(s->Cells.empty()) << stored;
  }
}

TEST_P(JournalStore, EventsOnlyOnDraftsListedByPointThenOrderAdded) {
  auto s = store_->CreateSession(1, std::nullopt);
  ASSERT_TRUE(s.ok());
  // The events get IDs 1, 2 and 3 at points 3, 0 and 3. Listing by point and then by ID gives
  // (0,2), (3,1), (3,3).
  for (int64_t point : {3, 0, 3}) {
    auto e = store_->AddEvent({0, s->ID, point, "Подналадка " + std::to_string(point), "", "Иванов", ""});
    ASSERT_TRUE(e.ok()) << e.error().message();
    EXPECT_FALSE(e->CreatedAt.empty());
  }
  auto list = store_->ListEvents(s->ID);
  ASSERT_TRUE(list.ok());
  std::vector<std::pair<int64_t, int64_t>> order;
  for (const auto& e : *list) order.emplace_back(e.PointIndex, e.ID);
  EXPECT_EQ(order, (std::vector<std::pair<int64_t, int64_t>>{{0, 2}, {3, 1}, {3, 3}}));

  EXPECT_TRUE(store_->AddEvent({0, 99, 0, "x", "", "", ""}).error().Is(ErrNotFound));
  ASSERT_TRUE(store_->CompleteSession(s->ID).ok());
  auto late = store_->AddEvent({0, s->ID, 0, "x", "", "", ""});
  ASSERT_FALSE(late.ok());
  EXPECT_TRUE(late.error().Is(ErrInUse));
  EXPECT_EQ(late.error().message(), std::string(ErrInUse.Message) + ": сессия завершена — событие добавить нельзя");
  // Deleting an event is allowed after the session is completed, and a second delete of the same
  // ID finds nothing.
  EXPECT_TRUE(store_->DeleteEvent(1).ok());  // whatever the session's state
  EXPECT_TRUE(store_->DeleteEvent(1).error().Is(ErrNotFound));
}

TEST_P(JournalStore, ProtocolKindNumberAndSnapshot) {
  // An empty Kind is derived from the snapshot: a JSON object whose chartType is "grr" in any
  // letter case gives MSA, anything else gives SPC. A given Kind is kept even when the snapshot
  // names another chart.
  struct Case {
    std::string Kind, Snapshot, Want;
  } cases[] = {
      {"", R"({"chartType":"grr"})", "MSA"},
      {"", "not json", "SPC"},
      {"", R"(["GRR"])", "SPC"},
      {"MSA", R"({"chartType":"XR"})", "MSA"},
  };
  int n = 0;
  for (const Case& c : cases) {
    Protocol p;
    p.ProtocolNo = "N-" + std::to_string(++n);
    p.Kind = c.Kind;
    p.Snapshot = c.Snapshot;
    p.ParamName = "Диаметр";
    auto saved = store_->CreateProtocol(p, {0, "", "Иванов", "create", "protocol", 0, "№ " + p.ProtocolNo});
    ASSERT_TRUE(saved.ok()) << saved.error().message();
    EXPECT_EQ(saved->Kind, c.Want) << c.Snapshot;
    EXPECT_GT(saved->ID, 0);
    EXPECT_FALSE(saved->CreatedAt.empty());
    auto read = store_->GetProtocol(saved->ID);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->Snapshot, c.Snapshot);
    EXPECT_EQ(read->Kind, c.Want);
  }
  // Each of the four saves writes one audit record tied to the new protocol's ID.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM audit_log WHERE entity = 'protocol' AND entity_id > 0"), 4);

  Protocol dup;
  dup.ProtocolNo = "N-1";
  dup.Snapshot = "{}";
  auto taken = store_->CreateProtocol(dup, {0, "", "Иванов", "create", "protocol", 0, "№ N-1"});
  ASSERT_FALSE(taken.ok());
  EXPECT_TRUE(taken.error().Is(ErrDuplicateNo));
  // A duplicate number is refused with the number appended to the message, and adds neither a
  // protocol nor an audit record.
  EXPECT_EQ(taken.error().message(), std::string(ErrDuplicateNo.Message) + ": N-1");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM protocols"), 4);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM audit_log"), 4);

  dup.ProtocolNo = "N-9";
  dup.CharacteristicID = 99;
  // This call passes no audit entry and names a characteristic with no row, and it is refused as
  // ErrInUse.
  EXPECT_TRUE(store_->CreateProtocol(dup).error().Is(ErrInUse));
  EXPECT_TRUE(store_->GetProtocol(99).error().Is(ErrNotFound));
}

TEST_P(JournalStore, ListFiltersLimitsAndOrder) {
  ProtocolAt("A", "2024-04-30T23:59:59Z");
  ProtocolAt("B", "2024-05-01T00:00:00Z", "MSA");
  ProtocolAt("C", "2024-05-31T23:59:59Z");
  ProtocolAt("D", "2024-06-01T00:00:00Z");
  struct Case {
    std::string From, To, Kind;
    std::vector<std::string> Want;
  } cases[] = {
      {"", "", "", {"D", "C", "B", "A"}},           {"2024-05-01", "2024-05-31", "", {"C", "B"}},
      {"2024-05-01", "2024-05-31", " SPC ", {"C"}}, {"", "", "MSA", {"B"}},
      {"", "", "   ", {"D", "C", "B", "A"}},        {"2024-05-31T23:59:59Z", "", "", {"D", "C"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Numbers(store_->ListProtocols("", c.From, c.To, c.Kind, 0)), c.Want) << c.From << ".." << c.To;

  // The recursive CTE yields i = 1..600, adding protocols X-1 to X-600.
  Exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)"
      " INSERT INTO protocols (protocol_no, snapshot_json) SELECT 'X-' || i, '{}' FROM n");
  IndexForSearch();
  // A limit of 0 gives 200 rows, 1000 is also cut to 200, and 500 and 7 are kept. X-600 leads
  // every list.
  for (auto [limit, want] : {std::pair<int64_t, size_t>{0, 200}, {1000, 200}, {500, 500}, {7, 7}}) {
    auto list = store_->ListProtocols("", "", "", "", limit);
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list->size(), want) << limit;
    EXPECT_EQ(list->front().ProtocolNo, "X-600");
  }
}

TEST_P(JournalStore, SearchIgnoresLetterCaseCyrillicIncluded) {
  auto add = [this](std::string no, std::string param, std::string part, std::string op, std::string batch) {
    Protocol p;
    p.ProtocolNo = std::move(no);
    p.ParamName = std::move(param);
    p.PartName = std::move(part);
    p.Operator = std::move(op);
    p.BatchNo = std::move(batch);
    p.Snapshot = "{}";
    ASSERT_TRUE(store_->CreateProtocol(p).ok());
  };
  add("SPC-ЦЕХ1-001", "Диаметр", "Вал", "Иванов", "П-7");
  add("MSA-002", "Length", "ВТУЛКА", "Петров", "b_1");
  // The search must find this operator by a backslash that matches itself.
  add("X-003", "", "", "Смирнов\\Кузнецов", "");  // a backslash escapes nothing
  struct Case {
    std::string Search;
    std::vector<std::string> Want;
  } cases[] = {
      {"диаметр", {"SPC-ЦЕХ1-001"}},
      {"ВАЛ", {"SPC-ЦЕХ1-001"}},
      {"втулка", {"MSA-002"}},
      {"LENGTH", {"MSA-002"}},
      {"цех1", {"SPC-ЦЕХ1-001"}},
      {"иВаНоВ", {"SPC-ЦЕХ1-001"}},
      {" п-7 ", {"SPC-ЦЕХ1-001"}},
      {"Д%р", {"SPC-ЦЕХ1-001"}},
      {"b_1", {"MSA-002"}},
      {"в_л", {"SPC-ЦЕХ1-001"}},
      {"в\\к%", {"X-003"}},
      {"   ", {"X-003", "MSA-002", "SPC-ЦЕХ1-001"}},
      {"Сидоров", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Numbers(store_->ListProtocols(c.Search, "", "", "", 0)), c.Want) << c.Search;
}

TEST(JournalFoldCase, OneCharacterForOne) {
  // Upper-case Cyrillic, Ё and Latin become lower case, while "_" and "%" are left as they are.
  EXPECT_EQ(FoldCase("ДИАМЕТР Ёж Shaft_%"), "диаметр ёж shaft_%");
  // Invalid UTF-8 bytes pass through unchanged while the valid letter after them is folded.
  EXPECT_EQ(FoldCase("\xff\xfeА"), "\xff\xfeа");  // broken bytes kept
}

TEST_P(JournalStore, VoidAndUnvoid) {
  ProtocolAt("A", "2024-05-01T00:00:00Z");
  // A blank reason is refused before the protocol is looked up. The reason and the name of whoever
  // voids are stored trimmed.
  EXPECT_TRUE(store_->VoidProtocol(1, "Админ", "   ").error().Is(ErrVoidReasonRequired));
  EXPECT_TRUE(store_->VoidProtocol(9, "Админ", "ошибка").error().Is(ErrNotFound));
  ASSERT_TRUE(store_->VoidProtocol(1, "  Админ ", "  ошибка ввода  ").ok());
  auto p = store_->GetProtocol(1);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->VoidedBy, "Админ");
  EXPECT_EQ(p->VoidReason, "ошибка ввода");
  // Twenty characters is the length of a timestamp like "2024-05-01T00:00:00Z".
  EXPECT_EQ(p->VoidedAt.size(), 20u);
  ASSERT_TRUE(store_->UnvoidProtocol(1).ok());
  // Unvoiding a protocol in force succeeds and changes nothing. Unvoiding clears all three void
  // fields.
  ASSERT_TRUE(store_->UnvoidProtocol(1).ok());  // in force stays in force
  p = store_->GetProtocol(1);
  EXPECT_EQ(p->VoidedAt + p->VoidedBy + p->VoidReason, "");
  EXPECT_TRUE(store_->UnvoidProtocol(9).error().Is(ErrNotFound));
}

TEST_P(JournalStore, PeriodSummary) {
  // A period with no protocols returns its own bounds with zero counts and no products.
  auto empty = store_->SummarizeProtocols("2024-05-01", "2024-05-31", "");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->From, "2024-05-01");
  EXPECT_EQ(empty->To, "2024-05-31");
  EXPECT_EQ(empty->Total + empty->Voided + empty->ByKind.SPC + empty->ByStatus.Critical, 0);
  EXPECT_TRUE(empty->ByProduct.empty());

  ProtocolAt("1", "2024-05-02T10:00:00Z", "SPC", "A", "critical");
  ProtocolAt("2", "2024-05-03T10:00:00Z", "SPC", "A", "excellent");
  ProtocolAt("3", "2024-05-04T10:00:00Z", "MSA", "B", "grr-conditional");
  ProtocolAt("4", "2024-05-05T10:00:00Z", "SPC", "A", "critical", "2024-05-06T00:00:00Z");
  // Of the five May protocols, the voided "4" is left out of Total and the status counts and
  // counted only in Voided. That gives Total 4, SPC 3 and MSA 1.
  ProtocolAt("5", "2024-06-01T00:00:00Z", "SPC", "C", "critical");  // outside the period
  ProtocolAt("6", "2024-05-07T10:00:00Z", "SPC", "", "warning");    // no part name
  auto r = store_->SummarizeProtocols("2024-05-01", "2024-05-31", "");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->Total, 4);
  EXPECT_EQ(r->ByStatus.Critical, 1);
  EXPECT_EQ(r->ByStatus.Excellent, 1);
  EXPECT_EQ(r->ByStatus.Warning, 1);
  EXPECT_EQ(r->ByStatus.Acceptable, 0);
  EXPECT_EQ(r->ByKind.SPC, 3);
  EXPECT_EQ(r->ByKind.MSA, 1);
  EXPECT_EQ(r->GRR.Conditional, 1);
  EXPECT_EQ(r->GRR.Acceptable + r->GRR.Unacceptable, 0);
  EXPECT_EQ(r->Voided, 1);
  // "A" has a critical protocol and comes first. "" and "B" have none and follow in byte order.
  ASSERT_EQ(r->ByProduct.size(), 3u);
  // Most critical first, then by name in byte order ("" before "B").
  EXPECT_EQ(r->ByProduct[0].PartName, "A");
  EXPECT_EQ(r->ByProduct[0].Total, 2);
  EXPECT_EQ(r->ByProduct[0].Critical, 1);
  EXPECT_EQ(r->ByProduct[1].PartName, "");
  EXPECT_EQ(r->ByProduct[2].PartName, "B");
  EXPECT_EQ(r->ByProduct[2].Total, 1);

  // Empty bounds cover every date, so only the kind filter applies.
  auto msa = store_->SummarizeProtocols("", "", "MSA");
  ASSERT_TRUE(msa.ok());
  EXPECT_EQ(msa->Total, 1);
  EXPECT_EQ(msa->ByKind.SPC, 0);
}

KVARTA_ALL_STORES(JournalStore);

// Protocols stored before the search table existed are found after the
// upgrade.
TEST(JournalUpgrade, EarlierProtocolsAreSearchable) {
  TempDir dir;
  const std::string path = dir.File("old.db");
  {
    // A file store migrated only through the first eight migrations, where the protocol is
    // inserted directly.
    auto s = Store::Open(path, MigrationFiles().first(8));
    ASSERT_TRUE(s.ok()) << s.error().message();
    // The direct insert goes through the store's connection, bypassing CreateProtocol.
    auto st = StoreTestAccess::WithConn(**s, [](sqlite::Connection& c) {
      return c.Exec("INSERT INTO protocols (protocol_no, snapshot_json, part_name) VALUES ('OLD-1', '{}', 'ВАЛ')");
    });
    ASSERT_TRUE(st.ok()) << st.error().message();
  }
  // The inner scope has closed the old store. Reopening with every migration must make "ВАЛ"
  // findable by the folded search "вал".
  auto s = Store::Open(path);
  ASSERT_TRUE(s.ok()) << s.error().message();
  auto list = (*s)->ListProtocols("вал", "", "", "", 0);
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().ProtocolNo, "OLD-1");
}

}  // namespace
}  // namespace store
