#include "store/audit_chain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "area_fixture.h"
#include "store/migrate.h"

namespace store {
namespace {

using testing::AreaTest;
using Gaps = std::vector<std::pair<int64_t, int64_t>>;

// The form the store's header documents, and a hash an outside tool
// computes from it (Python: hashlib.sha256(b"0" * 64 + form)).
TEST(AuditChainForm, CanonicalFormAndHashAreTheDocumentedOnes) {
  const ChainFields f{3, "2026-12-16T08:00:00Z", "Ан", "update", "product", 7, "Вал", "", ""};
  std::string form;
  AppendCanonicalForm(f, form);
  EXPECT_EQ(form, "1:320:2026-12-16T08:00:00Z4:Ан6:update7:product1:76:Вал0:0:");
  ChainHasher hasher;
  auto hash = hasher.Hash(kChainGenesis, f);
  ASSERT_TRUE(hash.ok());
  EXPECT_EQ(*hash, "eadc5779116444031bd3892fde67f2bf5123d0595866f26b5510cc65298db126");
  // Length prefixes keep field borders: moving a character across one changes the hash.
  EXPECT_NE(*hasher.Hash(kChainGenesis, {3, "2026-12-16T08:00:00Z", "А", "нupdate", "product", 7, "Вал", "", ""}),
            *hash);
}

class AuditChainTest : public AreaTest {
 protected:
  // Six records, then a protocol whose own record (position 7) anchors it.
  void SetUp() override {
    AreaTest::SetUp();
    for (int i = 1; i <= 6; ++i)
      ASSERT_TRUE(store_->AddAudit({0, "", "Анна", "update", "product", i, "запись " + std::to_string(i)}).ok());
    Protocol p;
    p.ProtocolNo = "SPC-1";
    p.ParamName = "Диаметр";
    p.Snapshot = R"({"chartType":"XMR","meta":{"protocolNo":"SPC-1"}})";
    AuditAnchor anchor;
    auto saved = store_->CreateProtocol(p, {0, "", "Анна", "create", "protocol", 0, "№ SPC-1"},
                                        [&anchor](const AuditAnchor& a) {
                                          anchor = a;
                                          return R"({"auditAnchor":{"hash16":")" + a.Hash16 + R"(","record":)" +
                                                 std::to_string(a.Record) + R"(},"chartType":"XMR"})";
                                        });
    ASSERT_TRUE(saved.ok()) << saved.error().message();
    ASSERT_EQ(anchor.Record, 7);
    ASSERT_EQ(anchor.Hash16.size(), 16u);
    EXPECT_EQ(Text(OnPostgres() ? "SELECT snapshot_json::jsonb -> 'auditAnchor' ->> 'record' FROM protocols"
                                : "SELECT json_extract(snapshot_json, '$.auditAnchor.record') FROM protocols"),
              "7");
    anchor_ = anchor;
  }
  // What someone holding the file (or the database's owner) does first.
  void DropTriggers() {
    Exec(OnPostgres() ? "DROP TRIGGER audit_log_no_update ON audit_log; DROP TRIGGER audit_log_no_delete ON audit_log"
                      : "DROP TRIGGER audit_log_no_update; DROP TRIGGER audit_log_no_delete");
  }
  // Raw SQL on the database as it stands, its failure kept.
  util::Status Try(const std::string& sql) {
#ifdef KVARTA_POSTGRES
    if (raw_) return raw_->ExecScript(sql);
#endif
    return StoreTestAccess::WithConn(*store_, [&](sqlite::Connection& c) { return c.Exec(sql); });
  }
  AuditVerification Verify(std::vector<AuditAnchor> paper = {}) {
    auto v = store_->VerifyAuditChain(std::move(paper));
    EXPECT_TRUE(v.ok()) << v.error().message();
    return v.ok() ? *v : AuditVerification{};
  }
  AuditAnchor anchor_;
};

TEST_P(AuditChainTest, AnIntactChainChecksEveryRecordAndMatchesItsAnchors) {
  const AuditVerification v = Verify({anchor_});
  EXPECT_EQ(v.Checked, 7);
  EXPECT_EQ(v.FirstBroken, std::nullopt);
  EXPECT_EQ(v.Gaps, Gaps{});
  EXPECT_EQ(Text("SELECT prev_hash FROM audit_log WHERE chain_pos = 1"), kChainGenesis);
}

TEST_P(AuditChainTest, TheDatabaseRefusesToChangeOrDeleteARecord) {
  // PostgreSQL adds the code of the refusal to the same text.
  auto edited = Try("UPDATE audit_log SET details = 'иное' WHERE id = 3");
  ASSERT_FALSE(edited.ok());
  EXPECT_EQ(edited.error().message().rfind("записи журнала аудита не изменяются", 0), 0u) << edited.error().message();
  auto deleted = Try("DELETE FROM audit_log WHERE id = 3");
  ASSERT_FALSE(deleted.ok());
  EXPECT_EQ(deleted.error().message().rfind("записи журнала аудита не удаляются", 0), 0u) << deleted.error().message();
}

TEST_P(AuditChainTest, EachTamperingIsFoundWithTheFirstBrokenRecordNamed) {
  struct Case {
    const char* Name;
    const char* SQL;
    std::optional<int64_t> FirstBroken;
    Gaps Missing;
  };
  const Case cases[] = {
      {"details edited", "UPDATE audit_log SET details = 'запись три' WHERE id = 3", 3, {}},
      {"actor edited", "UPDATE audit_log SET actor = 'Борис' WHERE id = 5", 5, {}},
      {"middle record deleted", "DELETE FROM audit_log WHERE id = 3", 4, {{3, 3}}},
      {"two records swapped",
       "UPDATE audit_log SET chain_pos = -1 WHERE id = 3; UPDATE audit_log SET chain_pos = 3 WHERE id = 4; "
       "UPDATE audit_log SET chain_pos = 4 WHERE id = 3",
       4,
       {}},
      {"record slipped in", "INSERT INTO audit_log (action, entity) VALUES ('delete', 'product')", 8, {}},
      {"tail cut after the anchored protocol", "DELETE FROM audit_log WHERE chain_pos >= 6", 6, {{6, 7}}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.Name);
    // A fresh database for each case (a new one of the cluster on PostgreSQL).
    store_.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(dir_.File("kvarta.db") + suffix);
    SetUp();
    DropTriggers();
    Exec(tc.SQL);
    const AuditVerification v = Verify();
    EXPECT_EQ(v.FirstBroken, tc.FirstBroken);
    EXPECT_EQ(v.Gaps, tc.Missing);
  }
}

// The protocol's row may go with the tail: the anchor printed on paper
// still finds the cut.
TEST_P(AuditChainTest, APaperAnchorFindsATailCutWithItsProtocol) {
  DropTriggers();
  Exec("DELETE FROM protocols; DELETE FROM audit_log WHERE chain_pos >= 5");
  EXPECT_EQ(Verify().FirstBroken, std::nullopt);  // the chain alone cannot tell
  const AuditVerification v = Verify({anchor_});
  EXPECT_EQ(v.FirstBroken, 5);
  EXPECT_EQ(v.Gaps, (Gaps{{5, 7}}));
  // A paper anchor whose digits differ from the record at its position.
  EXPECT_EQ(Verify({{3, "0000000000000000"}}).FirstBroken, 3);
}

// Eight connections (as eight program instances would have) append at
// once: the database lock, not a process mutex, orders the chain.
TEST_P(AuditChainTest, ParallelWritersOnSeparateConnectionsLeaveOneChain) {
  constexpr int kWriters = 8, kEach = 40;
  std::vector<std::thread> threads;
  std::vector<std::string> errors(kWriters);
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      auto s = Store::Open(dbSetting_);
      if (!s.ok()) {
        errors[w] = s.error().message();
        return;
      }
      for (int i = 0; i < kEach && errors[w].empty(); ++i) {
        auto st = (*s)->AddAudit({0, "", "писатель " + std::to_string(w), "update", "product", i, ""});
        if (!st.ok()) errors[w] = st.error().message();
      }
    });
  }
  for (auto& t : threads) t.join();
  for (const std::string& e : errors) EXPECT_EQ(e, "");
  const AuditVerification v = Verify({anchor_});
  EXPECT_EQ(v.Checked, 7 + kWriters * kEach);
  EXPECT_EQ(v.FirstBroken, std::nullopt);
  EXPECT_EQ(v.Gaps, Gaps{});
}

// A database from before the chain: its rows are chained by the migration,
// in id order from the genesis, and the triggers come after.
TEST(AuditChainMigration, ExistingRowsAreChainedBeforeTheTriggersExist) {
  testing::TempDir dir;
  const std::string path = dir.File("old.db");
  std::vector<util::EmbeddedFile> before;
  for (const auto& f : MigrationFiles())
    if (f.Path < std::string_view("0014")) before.push_back(f);
  {
    auto old = Store::Open(path, before);
    ASSERT_TRUE(old.ok()) << old.error().message();
    ASSERT_TRUE(StoreTestAccess::WithConn(**old, [](sqlite::Connection& c) {
                  return c.Exec(
                      "INSERT INTO audit_log (id, actor, action, entity, details) VALUES "
                      "(4, 'Анна', 'create', 'product', 'Вал'), (9, '', 'login', 'auth', 'вход'), "
                      "(2, 'Борис', 'delete', 'product', '')");
                }).ok());
  }
  auto s = Store::Open(path);
  ASSERT_TRUE(s.ok()) << s.error().message();
  auto v = (*s)->VerifyAuditChain();
  ASSERT_TRUE(v.ok()) << v.error().message();
  EXPECT_EQ(v->Checked, 3);
  EXPECT_EQ(v->FirstBroken, std::nullopt);
  auto order = StoreTestAccess::WithConn(**s, [](sqlite::Connection& c) -> util::Result<std::vector<std::string>> {
    return testing::Column(c, "SELECT id FROM audit_log ORDER BY chain_pos");
  });
  EXPECT_EQ(*order, (std::vector<std::string>{"2", "4", "9"}));
  EXPECT_EQ(*(*s)->GetMeta("audit_chain_start"), "записи до начала цепочки, сцеплены при переходе: 3");
  ASSERT_TRUE((*s)->AddAudit({0, "", "Анна", "update", "product", 4, ""}).ok());
  EXPECT_EQ((*s)->VerifyAuditChain()->Checked, 4);
}

KVARTA_ALL_STORES(AuditChainTest);

}  // namespace
}  // namespace store
