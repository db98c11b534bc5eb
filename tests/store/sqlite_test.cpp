/*
 * Exercises the SQLite wrapper directly on in-memory and temporary-file connections. It checks
 * binding and reading every value kind, and that failures carry SQLite's own message, extended
 * code and error class. It also covers script execution, read-only and plain-file opening, and the
 * transaction guard. Each test builds its own connection through Memory() or a TempDir, so tests
 * share no database state. The query helpers Scalar, Column and ExecOrFail report their failures
 * through gtest.
 */
#include "store/sqlite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "store/errors.h"
#include "store_testing.h"

namespace store::sqlite {
namespace {

using store::testing::Column;
using store::testing::ExecOrFail;
using store::testing::Scalar;

// Each call gives a separate, empty database, since every ":memory:" connection in SQLite has its
// own.
Connection Memory() {
  auto c = Connection::Open(":memory:", OpenMode::ReadWriteCreate);
  EXPECT_TRUE(c.ok());
  return std::move(c).value();
}

// Row 1 binds the int64 maximum, a double, non-ASCII UTF-8 text, an empty optional (NULL), true
// and an empty string_view. Row 2 binds a plain int, filled optionals, a string literal, false and
// nullptr. Reading back proves the maximum survives untruncated and NULL reads as nullopt through
// an optional. It also proves NULL reads as "" through a plain string, while an empty text stays
// distinct from NULL.
TEST(SqliteStatement, BindsAndReadsEveryKindIncludingNull) {
  Connection c = Memory();
  ExecOrFail(c, "CREATE TABLE t (i INTEGER, d REAL, s TEXT, n REAL, b INTEGER, e TEXT)");
  auto ins = c.Prepare("INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)");
  ASSERT_TRUE(ins.ok());
  const std::string text = "Цех №3";
  ASSERT_TRUE(
      ins->BindAll(std::numeric_limits<int64_t>::max(), 2.5, text, std::optional<double>(), true, std::string_view())
          .Run()
          .ok());
  // Reset lets the same prepared statement be bound and run again for the second row; BindAll
  // rebinds all six parameters.
  ins->Reset();
  ASSERT_TRUE(
      ins->BindAll(-7, std::optional<double>(0.125), "x", std::optional<double>(-1.5), false, nullptr).Run().ok());
  // Changes counts the rows of the last statement only, so after the second run it is 1, and that
  // row got rowid 2.
  EXPECT_EQ(c.Changes(), 1);
  EXPECT_EQ(c.LastInsertId(), 2);

  // An empty text is stored as '' and never as NULL.
  EXPECT_EQ(Scalar(c, "SELECT COUNT(*) FROM t WHERE e IS NULL"), 1);
  // Rowid 1 is the row bound with an empty string_view; typeof confirms its e holds text.
  EXPECT_EQ(Scalar(c, "SELECT typeof(e) = 'text' FROM t WHERE rowid = 1"), 1);

  auto sel = c.Prepare("SELECT i, d, s, n, b, e FROM t ORDER BY rowid");
  ASSERT_TRUE(sel.ok());
  // Next yields Row while rows remain and Done after the last one.
  ASSERT_EQ(*sel->Next(), Step::Row);
  EXPECT_EQ(sel->Column<int64_t>(0), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(sel->Column<double>(1), 2.5);
  EXPECT_EQ(sel->Column<std::string>(2), text);
  EXPECT_TRUE(sel->IsNull(3));
  EXPECT_EQ(sel->Column<std::optional<double>>(3), std::nullopt);
  EXPECT_TRUE(sel->Column<bool>(4));
  EXPECT_EQ(sel->Column<std::optional<std::string>>(5), std::optional<std::string>(""));

  ASSERT_EQ(*sel->Next(), Step::Row);
  // Column<int> reads the stored -7 through a narrower type without loss.
  EXPECT_EQ(sel->Column<int>(0), -7);
  EXPECT_EQ(sel->Column<std::optional<double>>(1), 0.125);
  EXPECT_EQ(sel->Column<std::optional<double>>(3), -1.5);
  EXPECT_FALSE(sel->Column<bool>(4));
  EXPECT_EQ(sel->Column<std::optional<std::string>>(5), std::nullopt);
  EXPECT_EQ(sel->Column<std::string>(5), "");  // NULL read as plain text

  // A third Next reports Done, so exactly two rows were written.
  EXPECT_EQ(*sel->Next(), Step::Done);
}

// Each case prepares fine and fails only at Run. The message is SQLite's text and ErrorCode gives
// the extended result code. Only the UNIQUE and PRIMARY KEY violations map to ErrUnique; the other
// constraint kinds leave Class null.
TEST(SqliteStatement, FailuresCarrySqliteTextExtendedCodeAndTheUniqueClass) {
  Connection c = Memory();
  ExecOrFail(c,
             "PRAGMA foreign_keys = ON;"
             "CREATE TABLE p (id INTEGER PRIMARY KEY, k TEXT UNIQUE);"
             "CREATE TABLE ch (p_id INTEGER NOT NULL REFERENCES p (id));"
             "INSERT INTO p VALUES (1, 'a');");

  // One failing statement with its expected text, extended code and error class; a null Class
  // means the error has no class.
  struct Case {
    const char* Sql;
    const char* Message;
    int Code;
    const util::ErrorClass* Class;
  };
  const Case cases[] = {
      {"INSERT INTO p VALUES (2, 'a')", "UNIQUE constraint failed: p.k", SQLITE_CONSTRAINT_UNIQUE, &store::ErrUnique},
      {"INSERT INTO p VALUES (1, 'b')", "UNIQUE constraint failed: p.id", SQLITE_CONSTRAINT_PRIMARYKEY,
       &store::ErrUnique},
      {"INSERT INTO ch VALUES (9)", "FOREIGN KEY constraint failed", SQLITE_CONSTRAINT_FOREIGNKEY, nullptr},
      {"INSERT INTO ch VALUES (NULL)", "NOT NULL constraint failed: ch.p_id", SQLITE_CONSTRAINT_NOTNULL, nullptr},
  };
  for (const Case& tc : cases) {
    auto st = c.Prepare(tc.Sql);
    ASSERT_TRUE(st.ok()) << tc.Sql;
    util::Status s = st->Run();
    ASSERT_FALSE(s.ok()) << tc.Sql;
    EXPECT_EQ(s.error().message(), tc.Message);
    EXPECT_EQ(s.error().Class(), tc.Class) << tc.Sql;
    EXPECT_EQ(st->ErrorCode(), tc.Code) << tc.Sql;
  }

  // A syntax error is caught at Prepare, so no statement exists and the text comes from the failed
  // result.
  auto bad = c.Prepare("SELEC 1");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "near \"SELEC\": syntax error");

  // A bind failure is kept and reported by the step.
  auto st = c.Prepare("SELECT ?");
  ASSERT_TRUE(st.ok());
  // The statement has one parameter, so binding index 2 fails even though index 1 succeeded; Next
  // returns that failure without stepping.
  auto step = st->Bind(1, 1).Bind(2, "лишний").Next();
  ASSERT_FALSE(step.ok());
  EXPECT_EQ(step.error().message(), "column index out of range");
  EXPECT_EQ(st->ErrorCode(), SQLITE_RANGE);
}

// Exec runs the statements one by one with no enclosing transaction. The insert of 3, run before
// the failing statement, stays, and the insert of 5 is never reached.
TEST(SqliteConnection, ExecRunsAScriptAndStopsAtTheFirstError) {
  Connection c = Memory();
  ASSERT_TRUE(c.Exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1); INSERT INTO t VALUES (2);").ok());
  util::Status s = c.Exec("INSERT INTO t VALUES (3); INSERT INTO nowhere VALUES (4); INSERT INTO t VALUES (5);");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "no such table: nowhere");
  EXPECT_EQ(Column(c, "SELECT v FROM t ORDER BY v"), (std::vector<std::string>{"1", "2", "3"}));
}

// The file is created through a separate read-write connection in an inner scope, so that
// connection is closed before the read-only open.
TEST(SqliteConnection, ReadOnlyOpenRefusesWritesAndMissingFiles) {
  store::testing::TempDir dir;
  {
    Connection rw = store::testing::OpenRaw(dir.File("ro.db"));
    ExecOrFail(rw, "CREATE TABLE t (v INTEGER)");
  }
  auto ro = Connection::Open(dir.File("ro.db"), OpenMode::ReadOnly);
  ASSERT_TRUE(ro.ok());
  util::Status s = ro->Exec("INSERT INTO t VALUES (1)");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "attempt to write a readonly database");

  // Opening a missing file read-only must fail without leaving an empty file behind.
  auto missing = Connection::Open(dir.File("missing.db"), OpenMode::ReadOnly);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "unable to open database file");
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.db")));
}

TEST(SqliteConnection, RelativeNameStartingWithFileIsNotAUri) {
  // Read as a URI, this name would open a throw-away in-memory database.
  store::testing::TempDir dir;
  // The working directory is switched so the relative name lands in the temporary folder, and
  // restored before the check.
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  {
    auto c = Connection::Open("file:data.db?mode=memory", OpenMode::ReadWriteCreate);
    EXPECT_TRUE(c.ok() && c->Exec("CREATE TABLE t (v INTEGER)").ok());
  }
  std::filesystem::current_path(cwd);
  // The literal name, query string included, exists as a regular file, so the name was taken as a
  // path.
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.Path() / "file:data.db?mode=memory"));
}

// A Transaction that leaves scope without Commit rolls back, so the first insert vanishes and
// InTransaction is false again.
TEST(SqliteTransaction, RollsBackUnlessCommitted) {
  Connection c = Memory();
  ExecOrFail(c, "CREATE TABLE t (v INTEGER)");
  {
    auto tx = Transaction::Begin(c);
    ASSERT_TRUE(tx.ok());
    ExecOrFail(c, "INSERT INTO t VALUES (1)");
  }
  EXPECT_FALSE(c.InTransaction());
  EXPECT_EQ(Scalar(c, "SELECT COUNT(*) FROM t"), 0);
  {
    auto tx = Transaction::Begin(c);
    ASSERT_TRUE(tx.ok());
    ExecOrFail(c, "INSERT INTO t VALUES (2)");
    ASSERT_TRUE(tx->Commit().ok());
  }
  EXPECT_EQ(Column(c, "SELECT v FROM t"), std::vector<std::string>{"2"});

  // A second BEGIN inside an open transaction is refused.
  auto outer = Transaction::Begin(c);
  ASSERT_TRUE(outer.ok());
  auto inner = Transaction::Begin(c);
  ASSERT_FALSE(inner.ok());
  EXPECT_EQ(inner.error().message(), "cannot start a transaction within a transaction");
}

// The foreign key is deferred, so the orphan insert succeeds and fails only at COMMIT. The guard's
// destructor must still roll back after the failed Commit, ending the transaction and discarding
// the row.
TEST(SqliteTransaction, FailedCommitIsRolledBackByTheGuard) {
  Connection c = Memory();
  ExecOrFail(c,
             "PRAGMA foreign_keys = ON;"
             "CREATE TABLE p (id INTEGER PRIMARY KEY);"
             "CREATE TABLE ch (p_id INTEGER REFERENCES p (id) DEFERRABLE INITIALLY DEFERRED);");
  {
    auto tx = Transaction::Begin(c);
    ASSERT_TRUE(tx.ok());
    ExecOrFail(c, "INSERT INTO ch VALUES (5)");  // checked only at COMMIT
    util::Status s = tx->Commit();
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(), "FOREIGN KEY constraint failed");
    EXPECT_TRUE(c.InTransaction());  // SQLite leaves it open after a failed COMMIT
  }
  EXPECT_FALSE(c.InTransaction());
  EXPECT_EQ(Scalar(c, "SELECT COUNT(*) FROM ch"), 0);
}

}  // namespace
}  // namespace store::sqlite
