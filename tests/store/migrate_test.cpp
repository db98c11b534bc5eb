#include "store/migrate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "store/store.h"
#include "store_testing.h"

namespace store {
namespace {

using testing::Column;
using testing::OpenRaw;
using testing::Scalar;
using testing::TempDir;
using Files = std::vector<util::EmbeddedFile>;

// The versions of the built-in scripts, from their names' leading numbers
// (developers add scripts in parallel, so a branch may have gaps).
std::vector<std::string> AllVersions() {
  std::vector<std::string> out;
  for (const auto& f : MigrationFiles()) out.push_back(std::to_string(std::stoll(std::string(f.Path.substr(0, 4)))));
  return out;
}
int64_t Latest() { return std::stoll(AllVersions().back()); }

std::vector<std::string> Versions(const std::string& path) {
  sqlite::Connection c = OpenRaw(path);
  return Column(c, "SELECT version FROM schema_migrations ORDER BY version");
}

bool HasTable(const std::string& path, const std::string& table) {
  sqlite::Connection c = OpenRaw(path);
  return Scalar(c, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '" + table + "'") == 1;
}

class MigrateTest : public ::testing::Test {
 protected:
  TempDir dir_;
  const std::string path_ = dir_.File("kvarta.db");
};

TEST_F(MigrateTest, BuiltInScriptsAreNumberedInOrder) {
  std::vector<std::string> names;
  for (const auto& f : MigrationFiles()) names.emplace_back(f.Path);
  const std::vector<std::string> first = {"0001_init.sql",           "0002_protocol_summary.sql",
                                          "0003_draft_unique.sql",   "0004_events.sql",
                                          "0005_audit.sql",          "0006_auth.sql",
                                          "0007_feedback_v11.sql",   "0008_session_hashes.sql",
                                          "0009_journal_search.sql", "0010_characteristic_distribution.sql"};
  ASSERT_GE(names.size(), first.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + first.size()), first);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(
      std::adjacent_find(names.begin(), names.end(),
                         [](const std::string& a, const std::string& b) { return a.substr(0, 4) == b.substr(0, 4); }),
      names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "0011_characteristic_decimals.sql"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "0013_characteristic_number.sql"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "0014_audit_chain.sql"), names.end());
}

TEST_F(MigrateTest, FreshFileGetsEveryVersionAndReopeningAppliesNothing) {
  {
    auto s = Store::Open(path_);
    ASSERT_TRUE(s.ok()) << s.error().message();
    auto v = (*s)->SchemaVersion();
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(*v, Latest());
  }
  EXPECT_EQ(Versions(path_), AllVersions());
  // A second run of any built-in script would fail (its tables exist).
  auto again = Store::Open(path_);
  ASSERT_TRUE(again.ok()) << again.error().message();
  EXPECT_EQ(*(*again)->SchemaVersion(), Latest());
}

TEST_F(MigrateTest, DatabaseAtVersion3GetsOnlyTheLaterOnes) {
  {
    auto s = Store::Open(path_, MigrationFiles().first(3));
    ASSERT_TRUE(s.ok()) << s.error().message();
    EXPECT_EQ(*(*s)->SchemaVersion(), 3);
  }
  EXPECT_FALSE(HasTable(path_, "session_events"));
  auto s = Store::Open(path_);
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_EQ(Versions(path_), AllVersions());
  EXPECT_TRUE(HasTable(path_, "session_events"));
  EXPECT_TRUE(HasTable(path_, "app_meta"));
}

// A database made by a build that lacked a lower-numbered script (branches
// add scripts in parallel) gets that script at the next start.
TEST_F(MigrateTest, ScriptBelowTheLatestAppliedVersionIsAppliedLater) {
  Files without;
  for (const auto& f : MigrationFiles())
    if (f.Path != "0011_characteristic_decimals.sql") without.push_back(f);
  const std::string decimalsColumn =
      "SELECT COUNT(*) FROM pragma_table_info('characteristics') WHERE name = 'decimals'";
  {
    auto s = Store::Open(path_, without);
    ASSERT_TRUE(s.ok()) << s.error().message();
    EXPECT_EQ(*(*s)->SchemaVersion(), Latest());
  }
  {
    sqlite::Connection c = OpenRaw(path_);
    EXPECT_EQ(Scalar(c, decimalsColumn), 0);
  }
  auto s = Store::Open(path_);
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_EQ(Versions(path_), AllVersions());
  sqlite::Connection c = OpenRaw(path_);
  EXPECT_EQ(Scalar(c, decimalsColumn), 1);
}

TEST_F(MigrateTest, FailureInsideAMigrationKeepsTheEarlierOnesAndRollsItselfBack) {
  Files files(MigrationFiles().begin(), MigrationFiles().end());
  files[4].Data = "CREATE TABLE audit_log (id INTEGER);\nINSERT INTO no_such_table VALUES (1);\n";
  auto s = Store::Open(path_, files);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "миграция 0005_audit.sql: no such table: no_such_table");
  EXPECT_EQ(s.error().Class(), nullptr);
  EXPECT_EQ(Versions(path_), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_FALSE(HasTable(path_, "audit_log"));
  EXPECT_FALSE(HasTable(path_, "auth_sessions"));  // the runner stopped at 5

  // The next start tries again.
  auto fixed = Store::Open(path_);
  ASSERT_TRUE(fixed.ok()) << fixed.error().message();
  EXPECT_EQ(Versions(path_), AllVersions());
}

TEST_F(MigrateTest, NameWithoutLeadingNumberStopsTheRunner) {
  const char* names[] = {"init.sql", "_0001.sql", "+1_plus.sql", "0x1_hex.sql", "99999999999999999999_big.sql"};
  int n = 0;
  for (const char* name : names) {
    const std::string path = dir_.File("bad" + std::to_string(++n) + ".db");
    const Files files = {{name, "CREATE TABLE t (v INTEGER);"}};
    auto s = Store::Open(path, files);
    ASSERT_FALSE(s.ok()) << name;
    EXPECT_EQ(s.error().message().rfind(std::string("миграция ") + name + ": имя должно начинаться с номера: ", 0), 0u)
        << s.error().message();
    EXPECT_FALSE(HasTable(path, "t")) << name;
  }
}

TEST_F(MigrateTest, VersionIgnoresLeadingZerosAndNamesApplyInByteOrder) {
  // Listed out of order; 1 must run before 2, and "01" is the same version as "0001".
  const Files files = {{"0002_fill.sql", "INSERT INTO a VALUES (2);"},
                       {"0001_create.sql", "CREATE TABLE a (v INTEGER); INSERT INTO a VALUES (1);"}};
  {
    auto s = Store::Open(path_, files);
    ASSERT_TRUE(s.ok()) << s.error().message();
  }
  const Files renamed = {{"01_create.sql", "CREATE TABLE a (v INTEGER);"}, {"2_fill.sql", "INSERT INTO a VALUES (3);"}};
  auto s = Store::Open(path_, renamed);
  ASSERT_TRUE(s.ok()) << s.error().message();
  sqlite::Connection c = OpenRaw(path_);
  EXPECT_EQ(Column(c, "SELECT v FROM a ORDER BY rowid"), (std::vector<std::string>{"1", "2"}));
}

TEST_F(MigrateTest, JournalFailureRollsTheScriptBack) {
  const Files files = {{"0001_drop.sql", "CREATE TABLE t (v INTEGER); DROP TABLE schema_migrations;"}};
  auto s = Store::Open(path_, files);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "миграция 0001_drop.sql (журнал): no such table: schema_migrations");
  EXPECT_FALSE(HasTable(path_, "t"));
  EXPECT_TRUE(Versions(path_).empty());
}

TEST_F(MigrateTest, Migration7MarksOnlyTopLevelGRRSnapshotsAsMSA) {
  struct Case {
    const char* No;
    const char* Snapshot;
    const char* Kind;
  };
  const Case cases[] = {
      {"P-1", R"({"chartType":"GRR","meta":{"operator":"Иванов"}})", "MSA"},
      {"P-2", R"({"chartType":"grr"})", "SPC"},
      {"P-3", R"({"chartType":"XR"})", "SPC"},
      {"P-4", "это не JSON {\"chartType\":\"GRR\"", "SPC"},
      {"P-5", "", "SPC"},
      {"P-6", R"({"meta":{"chartType":"GRR"}})", "SPC"},
      {"P-7", R"({"chartType":["GRR"]})", "SPC"},
  };
  {
    auto s = Store::Open(path_, MigrationFiles().first(6));
    ASSERT_TRUE(s.ok()) << s.error().message();
  }
  {
    sqlite::Connection c = OpenRaw(path_);
    auto ins = c.Prepare("INSERT INTO protocols (protocol_no, snapshot_json) VALUES (?, ?)");
    ASSERT_TRUE(ins.ok());
    for (const Case& tc : cases) {
      ins->Reset();
      ASSERT_TRUE(ins->BindAll(tc.No, tc.Snapshot).Run().ok()) << tc.No;
    }
  }
  auto s = Store::Open(path_);
  ASSERT_TRUE(s.ok()) << s.error().message();
  sqlite::Connection c = OpenRaw(path_);
  for (const Case& tc : cases) {
    EXPECT_EQ(Column(c, std::string("SELECT kind FROM protocols WHERE protocol_no = '") + tc.No + "'"),
              std::vector<std::string>{tc.Kind})
        << tc.No << " " << tc.Snapshot;
  }
}

TEST_F(MigrateTest, Migration8DropsSessionsStoredWithPlainTokens) {
  {
    auto s = Store::Open(path_, MigrationFiles().first(7));
    ASSERT_TRUE(s.ok()) << s.error().message();
  }
  {
    sqlite::Connection c = OpenRaw(path_);
    testing::ExecOrFail(
        c,
        "INSERT INTO users (name, role) VALUES ('Анна', 'admin');"
        "INSERT INTO auth_sessions (token, user_id, expires_at) VALUES ('plain', 1, '2999-01-01T00:00:00Z')");
  }
  auto s = Store::Open(path_);
  ASSERT_TRUE(s.ok()) << s.error().message();
  sqlite::Connection c = OpenRaw(path_);
  EXPECT_EQ(Scalar(c, "SELECT COUNT(*) FROM auth_sessions"), 0);
  EXPECT_EQ(Scalar(c, "SELECT COUNT(*) FROM pragma_table_info('auth_sessions') WHERE name = 'token_hash' AND pk = 1"),
            1);
  EXPECT_EQ(Scalar(c, "SELECT COUNT(*) FROM users"), 1);
}

}  // namespace
}  // namespace store
