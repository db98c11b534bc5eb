#include "store/store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "store/errors.h"
#include "store_testing.h"
#include "util/clock.h"

namespace store {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = Store::Open(path_);
    ASSERT_TRUE(s.ok()) << s.error().message();
    store_ = std::move(s).value();
  }

  // Runs a script on the store's own connection.
  util::Status exec(const std::string& sql) {
    return StoreTestAccess::withConn(*store_, [&](sqlite::Connection& c) { return c.exec(sql); });
  }
  // Runs one statement the way store operations do: insert → wrapConstraint,
  // update/delete by key → mustAffect.
  util::Status insert(const std::string& sql) {
    return StoreTestAccess::withConn(*store_, [&](sqlite::Connection& c) -> util::Status {
      auto st = c.prepare(sql);
      if (!st) return st.error();
      return wrapConstraint(st->run());
    });
  }
  util::Status affect(const std::string& sql) {
    return StoreTestAccess::withConn(*store_, [&](sqlite::Connection& c) -> util::Status {
      auto st = c.prepare(sql);
      if (!st) return st.error();
      util::Status ran = st->run();
      return mustAffect(ran, c.changes());
    });
  }
  int64_t scalar(const std::string& sql) {
    auto r = StoreTestAccess::withConn(
        *store_, [&](sqlite::Connection& c) -> util::Result<int64_t> { return testing::scalar(c, sql); });
    return r.ok() ? *r : -1;
  }
  std::string text(const std::string& sql) {
    auto r = StoreTestAccess::withConn(*store_, [&](sqlite::Connection& c) -> util::Result<std::string> {
      auto rows = testing::column(c, sql);
      return rows.empty() ? std::string() : rows.front();
    });
    return r.ok() ? *r : std::string();
  }

  TempDir dir_;
  const std::string path_ = dir_.file("kvarta.db");
  std::unique_ptr<Store> store_;
};

TEST(StoreOpen, MissingFolderFailsAndIsNotCreated) {
  TempDir dir;
  const std::string path = dir.file("нет/kvarta.db");
  auto s = Store::Open(path);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "открытие БД " + path + ": unable to open database file");
  EXPECT_FALSE(fs::exists(dir.path() / "нет"));
}

TEST(StoreOpen, PathIsTakenAsAPlainFileName) {
  TempDir dir;
  for (const std::string name : {"a?mode=ro&cache=shared.db", "b#frag%20x.db"}) {
    const std::string path = dir.file(name);
    auto s = Store::Open(path);
    ASSERT_TRUE(s.ok()) << name << ": " << s.error().message();
    EXPECT_EQ((*s)->Path(), path);
    EXPECT_TRUE(fs::is_regular_file(path)) << name;
    EXPECT_TRUE(fs::exists(path + "-wal")) << name;
    EXPECT_TRUE((*s)->SaveJSON("{}").ok()) << name;  // writable, so not read as ?mode=ro
  }
  // Backslashes become forward slashes; Path() keeps what was given.
  const std::string given = dir.path().string() + "\\back.db";
  auto s = Store::Open(given);
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_EQ((*s)->Path(), given);
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "back.db"));
}

TEST_F(StoreTest, ConnectionSettings) {
  EXPECT_EQ(scalar("PRAGMA foreign_keys"), 1);
  EXPECT_EQ(scalar("PRAGMA busy_timeout"), 5000);
  EXPECT_EQ(scalar("PRAGMA recursive_triggers"), 0);
  EXPECT_EQ(text("PRAGMA journal_mode"), "wal");
}

TEST_F(StoreTest, ConfigDocumentIsOneRowHoldingTheLastText) {
  auto fresh = store_->LoadJSON();
  ASSERT_TRUE(fresh.ok());
  EXPECT_FALSE(fresh->found);
  EXPECT_EQ(fresh->text, "");

  ASSERT_TRUE(store_->SaveJSON(R"({"workshops":["Цех 1"]})").ok());
  ASSERT_TRUE(store_->SaveJSON(R"({"workshops":[]})").ok());
  auto doc = store_->LoadJSON();
  ASSERT_TRUE(doc.ok());
  EXPECT_TRUE(doc->found);
  EXPECT_EQ(doc->text, R"({"workshops":[]})");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM config"), 1);
}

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

TEST_F(StoreTest, ForeignKeyFailuresBecomeInUseOthersPassUnchanged) {
  ASSERT_TRUE(exec("INSERT INTO products (id, name) VALUES (1, 'Вал'), (2, 'Втулка');"
                   "INSERT INTO operations (id, product_id, name) VALUES (1, 1, 'Токарная'), (2, 2, 'Фрезерная');"
                   "INSERT INTO characteristics (id, operation_id, name) VALUES (1, 1, 'Диаметр'), (2, 2, 'Длина');"
                   "INSERT INTO sessions (characteristic_id, status) VALUES (1, 'done');"
                   "INSERT INTO protocols (protocol_no, snapshot_json) VALUES ('SPC-1', '{}');")
                  .ok());
  const std::string inUse = std::string(ErrInUse.message) + ": FOREIGN KEY constraint failed";

  // An insert naming a parent that does not exist.
  util::Status orphan = insert("INSERT INTO operations (product_id, name) VALUES (999, 'x')");
  ASSERT_FALSE(orphan.ok());
  EXPECT_TRUE(orphan.error().is(ErrInUse));
  EXPECT_EQ(orphan.error().message(), inUse);

  // A delete blocked by history deep below (RESTRICT under two cascades) changes nothing.
  util::Status blocked = affect("DELETE FROM products WHERE id = 1");
  ASSERT_FALSE(blocked.ok());
  EXPECT_TRUE(blocked.error().is(ErrInUse));
  EXPECT_EQ(blocked.error().message().rfind("удаление невозможно:", 0), 0u);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM characteristics"), 2);

  // Without history the cascade goes through.
  EXPECT_TRUE(affect("DELETE FROM products WHERE id = 2").ok());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM operations WHERE product_id = 2"), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM characteristics WHERE operation_id = 2"), 0);

  util::Status missing = affect("UPDATE products SET name = 'x' WHERE id = 999");
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().is(ErrNotFound));
  EXPECT_EQ(missing.error().message(), "запись не найдена");

  util::Status dup = insert("INSERT INTO protocols (protocol_no, snapshot_json) VALUES ('SPC-1', '{}')");
  ASSERT_FALSE(dup.ok());
  EXPECT_EQ(dup.error().errorClass(), nullptr);
  EXPECT_EQ(dup.error().message(), "UNIQUE constraint failed: protocols.protocol_no");

  EXPECT_TRUE(wrapConstraint(util::Status()).ok());
  EXPECT_TRUE(wrapConstraint(util::Status(ErrNotFound)).error().is(ErrNotFound));
}

TEST_F(StoreTest, UpdatingASessionSetsUpdatedAtToNow) {
  ASSERT_TRUE(exec("INSERT INTO products (name) VALUES ('Вал');"
                   "INSERT INTO operations (product_id, name) VALUES (1, 'Токарная');"
                   "INSERT INTO characteristics (operation_id, name) VALUES (1, 'Диаметр');"
                   "INSERT INTO sessions (characteristic_id, created_at, updated_at)"
                   " VALUES (1, '2000-01-01T00:00:00Z', '2000-01-01T00:00:00Z');")
                  .ok());
  const std::string before = util::utcNow();
  ASSERT_TRUE(affect("UPDATE sessions SET batch_no = 'П-7' WHERE id = 1").ok());
  const std::string after = util::utcNow();
  const std::string updated = text("SELECT updated_at FROM sessions WHERE id = 1");
  EXPECT_GE(updated, before);
  EXPECT_LE(updated, after);
  EXPECT_EQ(text("SELECT created_at FROM sessions WHERE id = 1"), "2000-01-01T00:00:00Z");
}

TEST_F(StoreTest, WithTxCommitsOnSuccessAndRollsBackOnError) {
  util::Status failed = StoreTestAccess::withTx(*store_, [](sqlite::Connection& c) -> util::Status {
    if (auto s = c.exec("INSERT INTO products (name) VALUES ('Вал')"); !s) return s;
    return util::Error("стоп");
  });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "стоп");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM products"), 0);

  auto done = StoreTestAccess::withTx(*store_, [](sqlite::Connection& c) -> util::Result<int64_t> {
    if (auto s = c.exec("INSERT INTO products (name) VALUES ('Втулка')"); !s) return s.error();
    return c.lastInsertId();
  });
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(text("SELECT name FROM products WHERE id = " + std::to_string(*done)), "Втулка");
  auto open = StoreTestAccess::withConn(*store_,
                                        [](sqlite::Connection& c) -> util::Result<bool> { return c.inTransaction(); });
  EXPECT_FALSE(*open);
}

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
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM config"), 1);
}

}  // namespace
}  // namespace store
