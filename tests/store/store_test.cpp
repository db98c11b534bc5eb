#include "store/store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "store/errors.h"
#include "store_testing.h"

namespace store {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

class StoreTest : public ::testing::Test {
 protected:
  // A fatal assertion here makes gtest skip the test body, so store_ is never used unset.
  void SetUp() override {
    auto s = Store::Open(path_);
    ASSERT_TRUE(s.ok()) << s.error().message();
    store_ = std::move(s).value();
  }

  // Runs a script on the store's own connection.
  util::Status Exec(const std::string& sql) {
    return StoreTestAccess::WithConn(*store_, [&](sqlite::Connection& c) { return c.Exec(sql); });
  }
  // Runs one statement the way store operations do: insert → wrapConstraint,
  // update/delete by key → mustAffect.
  util::Status Insert(const std::string& sql) {
    // Runs the statement once and hands its status to WrapConstraint. As the tests below show,
    // that turns foreign-key failures into ErrInUse and passes other results on.
    return StoreTestAccess::WithConn(*store_, [&](sqlite::Connection& c) -> util::Status {
      auto st = c.Prepare(sql);
      if (!st) return st.error();
      return WrapConstraint(st->Run());
    });
  }
  // Changes is read on the same connection right after Run. MustAffect turns a run that touched no
  // row into ErrNotFound and a foreign-key refusal into ErrInUse.
  util::Status Affect(const std::string& sql) {
    return StoreTestAccess::WithConn(*store_, [&](sqlite::Connection& c) -> util::Status {
      auto st = c.Prepare(sql);
      if (!st) return st.error();
      util::Status ran = st->Run();
      return MustAffect(ran, c.Changes());
    });
  }
  // Gives -1 when the call fails or the query yields no row, so a count check fails visibly.
  int64_t Scalar(const std::string& sql) {
    auto r = StoreTestAccess::WithConn(
        *store_, [&](sqlite::Connection& c) -> util::Result<int64_t> { return testing::Scalar(c, sql); });
    return r.ok() ? *r : -1;
  }
  // Gives the first column of the first row, or "" when there is no row or the call fails.
  std::string Text(const std::string& sql) {
    auto r = StoreTestAccess::WithConn(*store_, [&](sqlite::Connection& c) -> util::Result<std::string> {
      auto rows = testing::Column(c, sql);
      return rows.empty() ? std::string() : rows.front();
    });
    return r.ok() ? *r : std::string();
  }

  // Members initialise in declaration order, so the folder exists before path_ is built from it.
  // They are destroyed in reverse, so store_ closes before the folder is removed.
  TempDir dir_;
  const std::string path_ = dir_.File("kvarta.db");
  std::unique_ptr<Store> store_;
};

// The parent folder does not exist; the store puts its own prefix and the path before SQLite's
// text and creates no folder.
TEST(StoreOpen, MissingFolderFailsAndIsNotCreated) {
  TempDir dir;
  const std::string path = dir.File("нет/kvarta.db");
  auto s = Store::Open(path);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "открытие БД " + path + ": unable to open database file");
  EXPECT_FALSE(fs::exists(dir.Path() / "нет"));
}

// Names with ?, &, # and % are legal file names. Each must open as a file of exactly that name
// with a WAL file beside it, and accept a write, which a ?mode=ro URI reading would refuse.
TEST(StoreOpen, PathIsTakenAsAPlainFileName) {
  TempDir dir;
  for (const std::string name : {"a?mode=ro&cache=shared.db", "b#frag%20x.db"}) {
    const std::string path = dir.File(name);
    auto s = Store::Open(path);
    ASSERT_TRUE(s.ok()) << name << ": " << s.error().message();
    EXPECT_EQ((*s)->Path(), path);
    EXPECT_TRUE(fs::is_regular_file(path)) << name;
    EXPECT_TRUE(fs::exists(path + "-wal")) << name;
    EXPECT_TRUE((*s)->SaveJSON("{}").ok()) << name;  // writable, so not read as ?mode=ro
  }
  // Backslashes become forward slashes; Path() keeps what was given.
  const std::string given = dir.Path().string() + "\\back.db";
  auto s = Store::Open(given);
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_EQ((*s)->Path(), given);
  // The file sits directly in the folder as back.db, so the backslash acted as a separator.
  EXPECT_TRUE(fs::is_regular_file(dir.Path() / "back.db"));
}

// The settings the store applies on its connection: foreign keys on, a 5000 ms busy wait,
// recursive triggers off and the WAL journal.
TEST_F(StoreTest, ConnectionSettings) {
  EXPECT_EQ(Scalar("PRAGMA foreign_keys"), 1);
  EXPECT_EQ(Scalar("PRAGMA busy_timeout"), 5000);
  EXPECT_EQ(Scalar("PRAGMA recursive_triggers"), 0);
  EXPECT_EQ(Text("PRAGMA journal_mode"), "wal");
}

// Before any save LoadJSON reports Found false with empty text. Later saves overwrite the same
// row, so the last text wins and config holds one row.
TEST_F(StoreTest, ConfigDocumentIsOneRowHoldingTheLastText) {
  auto fresh = store_->LoadJSON();
  ASSERT_TRUE(fresh.ok());
  EXPECT_FALSE(fresh->Found);
  EXPECT_EQ(fresh->Text, "");

  ASSERT_TRUE(store_->SaveJSON(R"({"workshops":["Цех 1"]})").ok());
  ASSERT_TRUE(store_->SaveJSON(R"({"workshops":[]})").ok());
  auto doc = store_->LoadJSON();
  ASSERT_TRUE(doc.ok());
  EXPECT_TRUE(doc->Found);
  EXPECT_EQ(doc->Text, R"({"workshops":[]})");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM config"), 1);
}

// After Close each operation fails with the closed-database message, SchemaVersion adding its own
// prefix, and a second Close still succeeds.
TEST_F(StoreTest, OperationsAfterCloseFail) {
  ASSERT_TRUE(store_->Close().ok());
  auto v = store_->SchemaVersion();
  ASSERT_FALSE(v.ok());
  EXPECT_EQ(v.error().message(), "версия схемы: база данных закрыта");
  auto doc = store_->LoadJSON();
  ASSERT_FALSE(doc.ok());
  EXPECT_EQ(doc.error().message(), "база данных закрыта");
  EXPECT_TRUE(store_->Close().ok());
}

// Seeds two products, each with one operation and one characteristic. Only characteristic 1 has a
// session, the history that blocks deleting product 1. Protocol SPC-1 is there for the duplicate
// check.
TEST_F(StoreTest, ForeignKeyFailuresBecomeInUseOthersPassUnchanged) {
  ASSERT_TRUE(Exec("INSERT INTO products (id, name) VALUES (1, 'Вал'), (2, 'Втулка');"
                   "INSERT INTO operations (id, product_id, name) VALUES (1, 1, 'Токарная'), (2, 2, 'Фрезерная');"
                   "INSERT INTO characteristics (id, operation_id, name) VALUES (1, 1, 'Диаметр'), (2, 2, 'Длина');"
                   "INSERT INTO sessions (characteristic_id, status) VALUES (1, 'done');"
                   "INSERT INTO protocols (protocol_no, snapshot_json) VALUES ('SPC-1', '{}');")
                  .ok());
  // ErrInUse's message is placed before SQLite's text, so the expected text is built from it.
  const std::string inUse = std::string(ErrInUse.Message) + ": FOREIGN KEY constraint failed";

  // An insert naming a parent that does not exist.
  util::Status orphan = Insert("INSERT INTO operations (product_id, name) VALUES (999, 'x')");
  ASSERT_FALSE(orphan.ok());
  EXPECT_TRUE(orphan.error().Is(ErrInUse));
  EXPECT_EQ(orphan.error().message(), inUse);

  // A delete blocked by history deep below (RESTRICT under two cascades) changes nothing.
  util::Status blocked = Affect("DELETE FROM products WHERE id = 1");
  ASSERT_FALSE(blocked.ok());
  EXPECT_TRUE(blocked.error().Is(ErrInUse));
  EXPECT_EQ(blocked.error().message().rfind("удаление невозможно:", 0), 0u);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM characteristics"), 2);

  // Without history the cascade goes through.
  EXPECT_TRUE(Affect("DELETE FROM products WHERE id = 2").ok());
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM operations WHERE product_id = 2"), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM characteristics WHERE operation_id = 2"), 0);

  // The update itself succeeds but touches no row; MustAffect reports ErrNotFound with its own
  // message alone.
  util::Status missing = Affect("UPDATE products SET name = 'x' WHERE id = 999");
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().Is(ErrNotFound));
  EXPECT_EQ(missing.error().message(), "запись не найдена");

  util::Status dup = Insert("INSERT INTO protocols (protocol_no, snapshot_json) VALUES ('SPC-1', '{}')");
  ASSERT_FALSE(dup.ok());
  EXPECT_TRUE(dup.error().Is(ErrUnique));  // each operation gives its own answer for it
  EXPECT_EQ(dup.error().message(), "UNIQUE constraint failed: protocols.protocol_no");

  // WrapConstraint passes success and non-constraint errors through unchanged.
  EXPECT_TRUE(WrapConstraint(util::Status()).ok());
  EXPECT_TRUE(WrapConstraint(util::Status(ErrNotFound)).error().Is(ErrNotFound));
}

// WithTx commits only when the callback succeeds. The error result here rolls back the insert, and
// a Result<int64_t> callback's value is handed back after commit.
TEST_F(StoreTest, WithTxCommitsOnSuccessAndRollsBackOnError) {
  util::Status failed = StoreTestAccess::WithTx(*store_, [](sqlite::Connection& c) -> util::Status {
    if (auto s = c.Exec("INSERT INTO products (name) VALUES ('Вал')"); !s) return s;
    return util::Error("стоп");
  });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "стоп");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM products"), 0);

  auto done = StoreTestAccess::WithTx(*store_, [](sqlite::Connection& c) -> util::Result<int64_t> {
    if (auto s = c.Exec("INSERT INTO products (name) VALUES ('Втулка')"); !s) return s.error();
    return c.LastInsertId();
  });
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(Text("SELECT name FROM products WHERE id = " + std::to_string(*done)), "Втулка");
  // Once WithTx returns, no transaction is left open on the store's connection.
  auto open = StoreTestAccess::WithConn(*store_,
                                        [](sqlite::Connection& c) -> util::Result<bool> { return c.InTransaction(); });
  EXPECT_FALSE(*open);
}

// Four threads each make 25 rounds of save, load and version query on one store. Every call must
// succeed, so no caller may hit a busy or misuse error, and the saves keep config at one row.
TEST_F(StoreTest, ConcurrentCallersAreSerialised) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        if (!store_->SaveJSON("{\"t\":" + std::to_string(t) + "}").ok()) ++failures;
        if (!store_->LoadJSON().ok()) ++failures;
        if (!store_->SchemaVersion().ok()) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM config"), 1);
}

}  // namespace
}  // namespace store
