#include "store/sqlite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "store_testing.h"

namespace store::sqlite {
namespace {

using store::testing::column;
using store::testing::execOrFail;
using store::testing::scalar;

Connection memory() {
  auto c = Connection::open(":memory:", OpenMode::ReadWriteCreate);
  EXPECT_TRUE(c.ok());
  return std::move(c).value();
}

TEST(SqliteStatement, BindsAndReadsEveryKindIncludingNull) {
  Connection c = memory();
  execOrFail(c, "CREATE TABLE t (i INTEGER, d REAL, s TEXT, n REAL, b INTEGER, e TEXT)");
  auto ins = c.prepare("INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)");
  ASSERT_TRUE(ins.ok());
  const std::string text = "Цех №3";
  ASSERT_TRUE(
      ins->bindAll(std::numeric_limits<int64_t>::max(), 2.5, text, std::optional<double>(), true, std::string_view())
          .run()
          .ok());
  ins->reset();
  ASSERT_TRUE(
      ins->bindAll(-7, std::optional<double>(0.125), "x", std::optional<double>(-1.5), false, nullptr).run().ok());
  EXPECT_EQ(c.changes(), 1);
  EXPECT_EQ(c.lastInsertId(), 2);

  // An empty text is stored as '' and never as NULL.
  EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM t WHERE e IS NULL"), 1);
  EXPECT_EQ(scalar(c, "SELECT typeof(e) = 'text' FROM t WHERE rowid = 1"), 1);

  auto sel = c.prepare("SELECT i, d, s, n, b, e FROM t ORDER BY rowid");
  ASSERT_TRUE(sel.ok());
  ASSERT_EQ(*sel->step(), Step::Row);
  EXPECT_EQ(sel->column<int64_t>(0), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(sel->column<double>(1), 2.5);
  EXPECT_EQ(sel->column<std::string>(2), text);
  EXPECT_TRUE(sel->isNull(3));
  EXPECT_EQ(sel->column<std::optional<double>>(3), std::nullopt);
  EXPECT_TRUE(sel->column<bool>(4));
  EXPECT_EQ(sel->column<std::optional<std::string>>(5), std::optional<std::string>(""));

  ASSERT_EQ(*sel->step(), Step::Row);
  EXPECT_EQ(sel->column<int>(0), -7);
  EXPECT_EQ(sel->column<std::optional<double>>(1), 0.125);
  EXPECT_EQ(sel->column<std::optional<double>>(3), -1.5);
  EXPECT_FALSE(sel->column<bool>(4));
  EXPECT_EQ(sel->column<std::optional<std::string>>(5), std::nullopt);
  EXPECT_EQ(sel->column<std::string>(5), "");  // NULL read as plain text

  EXPECT_EQ(*sel->step(), Step::Done);
}

TEST(SqliteStatement, FailuresCarrySqliteTextAndExtendedCode) {
  Connection c = memory();
  execOrFail(c,
             "PRAGMA foreign_keys = ON;"
             "CREATE TABLE p (id INTEGER PRIMARY KEY, k TEXT UNIQUE);"
             "CREATE TABLE ch (p_id INTEGER NOT NULL REFERENCES p (id));"
             "INSERT INTO p VALUES (1, 'a');");

  struct Case {
    const char* sql;
    const char* message;
    int code;
  };
  const Case cases[] = {
      {"INSERT INTO p VALUES (2, 'a')", "UNIQUE constraint failed: p.k", SQLITE_CONSTRAINT_UNIQUE},
      {"INSERT INTO ch VALUES (9)", "FOREIGN KEY constraint failed", SQLITE_CONSTRAINT_FOREIGNKEY},
      {"INSERT INTO ch VALUES (NULL)", "NOT NULL constraint failed: ch.p_id", SQLITE_CONSTRAINT_NOTNULL},
  };
  for (const Case& tc : cases) {
    auto st = c.prepare(tc.sql);
    ASSERT_TRUE(st.ok()) << tc.sql;
    util::Status s = st->run();
    ASSERT_FALSE(s.ok()) << tc.sql;
    EXPECT_EQ(s.error().message(), tc.message);
    EXPECT_EQ(s.error().errorClass(), nullptr);
    EXPECT_EQ(st->errorCode(), tc.code) << tc.sql;
  }

  auto bad = c.prepare("SELEC 1");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "near \"SELEC\": syntax error");

  // A bind failure is kept and reported by the step.
  auto st = c.prepare("SELECT ?");
  ASSERT_TRUE(st.ok());
  auto step = st->bind(1, 1).bind(2, "лишний").step();
  ASSERT_FALSE(step.ok());
  EXPECT_EQ(step.error().message(), "column index out of range");
  EXPECT_EQ(st->errorCode(), SQLITE_RANGE);
}

TEST(SqliteConnection, ExecRunsAScriptAndStopsAtTheFirstError) {
  Connection c = memory();
  ASSERT_TRUE(c.exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1); INSERT INTO t VALUES (2);").ok());
  util::Status s = c.exec("INSERT INTO t VALUES (3); INSERT INTO nowhere VALUES (4); INSERT INTO t VALUES (5);");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "no such table: nowhere");
  EXPECT_EQ(column(c, "SELECT v FROM t ORDER BY v"), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(SqliteConnection, ReadOnlyOpenRefusesWritesAndMissingFiles) {
  store::testing::TempDir dir;
  {
    Connection rw = store::testing::openRaw(dir.file("ro.db"));
    execOrFail(rw, "CREATE TABLE t (v INTEGER)");
  }
  auto ro = Connection::open(dir.file("ro.db"), OpenMode::ReadOnly);
  ASSERT_TRUE(ro.ok());
  util::Status s = ro->exec("INSERT INTO t VALUES (1)");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "attempt to write a readonly database");

  auto missing = Connection::open(dir.file("missing.db"), OpenMode::ReadOnly);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "unable to open database file");
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing.db")));
}

TEST(SqliteConnection, RelativeNameStartingWithFileIsNotAUri) {
  // Read as a URI, this name would open a throw-away in-memory database.
  store::testing::TempDir dir;
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  {
    auto c = Connection::open("file:data.db?mode=memory", OpenMode::ReadWriteCreate);
    EXPECT_TRUE(c.ok() && c->exec("CREATE TABLE t (v INTEGER)").ok());
  }
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "file:data.db?mode=memory"));
}

TEST(SqliteTransaction, RollsBackUnlessCommitted) {
  Connection c = memory();
  execOrFail(c, "CREATE TABLE t (v INTEGER)");
  {
    auto tx = Transaction::begin(c);
    ASSERT_TRUE(tx.ok());
    execOrFail(c, "INSERT INTO t VALUES (1)");
  }
  EXPECT_FALSE(c.inTransaction());
  EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM t"), 0);
  {
    auto tx = Transaction::begin(c);
    ASSERT_TRUE(tx.ok());
    execOrFail(c, "INSERT INTO t VALUES (2)");
    ASSERT_TRUE(tx->commit().ok());
  }
  EXPECT_EQ(column(c, "SELECT v FROM t"), std::vector<std::string>{"2"});

  // A second BEGIN inside an open transaction is refused.
  auto outer = Transaction::begin(c);
  ASSERT_TRUE(outer.ok());
  auto inner = Transaction::begin(c);
  ASSERT_FALSE(inner.ok());
  EXPECT_EQ(inner.error().message(), "cannot start a transaction within a transaction");
}

TEST(SqliteTransaction, FailedCommitIsRolledBackByTheGuard) {
  Connection c = memory();
  execOrFail(c,
             "PRAGMA foreign_keys = ON;"
             "CREATE TABLE p (id INTEGER PRIMARY KEY);"
             "CREATE TABLE ch (p_id INTEGER REFERENCES p (id) DEFERRABLE INITIALLY DEFERRED);");
  {
    auto tx = Transaction::begin(c);
    ASSERT_TRUE(tx.ok());
    execOrFail(c, "INSERT INTO ch VALUES (5)");  // checked only at COMMIT
    util::Status s = tx->commit();
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(), "FOREIGN KEY constraint failed");
    EXPECT_TRUE(c.inTransaction());  // SQLite leaves it open after a failed COMMIT
  }
  EXPECT_FALSE(c.inTransaction());
  EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM ch"), 0);
}

}  // namespace
}  // namespace store::sqlite
