// Backup files and restoring from them: validation, staging, the start-up
// step and its rollback.
#include "store/restore.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "store/files.h"
#include "store/migrate.h"
#include "store_testing.h"

namespace store {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

class Restore : public ::testing::Test {
 protected:
  void TearDown() override { detail::restoreMove = moveIfExists; }

  // A database at `path` holding the given products (and a backup of it at
  // `backup` when given).
  void database(const std::string& path, std::initializer_list<const char*> products,
                util::EmbeddedFiles migrations = migrationFiles()) {
    auto s = Store::Open(path, migrations);
    ASSERT_TRUE(s.ok()) << s.error().message();
    for (const char* name : products) {
      auto st = StoreTestAccess::withConn(**s, [name](sqlite::Connection& c) {
        return c.exec(std::string("INSERT INTO products (name) VALUES ('") + name + "')");
      });
      ASSERT_TRUE(st.ok()) << st.error().message();
    }
  }
  std::vector<std::string> products(Store& s) {
    std::vector<std::string> out;
    auto list = s.ListProducts();
    EXPECT_TRUE(list.ok());
    if (list.ok())
      for (const auto& p : *list) out.push_back(p.Name);
    return out;
  }
  std::vector<std::string> files() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_.path())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  TempDir dir_;
  const std::string p_ = dir_.file("spc.db");
};

TEST_F(Restore, ValidationNamesEachFault) {
  const std::string dbFile = dir_.file("db.spcdb");
  database(dbFile, {});
  auto exec = [&](const std::string& path, const std::string& sql) {
    auto c = testing::openRaw(path);
    testing::execOrFail(c, sql);
  };
  const std::string noConfig = dir_.file("noconfig.spcdb");
  fs::copy_file(dbFile, noConfig);
  exec(noConfig, "DROP TABLE config");
  const std::string noMigrations = dir_.file("nomig.spcdb");
  fs::copy_file(dbFile, noMigrations);
  exec(noMigrations, "DELETE FROM schema_migrations");
  const std::string foreign = dir_.file("foreign.db");
  exec(foreign, "CREATE TABLE t (x)");
  const std::string tiny = dir_.file("tiny");
  std::ofstream(tiny) << "0123456789";
  const std::string text = dir_.file("text");
  std::ofstream(text) << "это просто текст, а не база данных";
  fs::create_directory(dir_.file("folder"));

  const std::string cls(ErrNotBackup.message);
  const struct {
    std::string path, message;
  } cases[] = {
      {tiny, cls + ": файл пуст или слишком мал"},
      {text, cls + ": неверная сигнатура файла"},
      {dir_.file("folder"), cls + ": " + dir_.file("folder") + " — это каталог"},
      {foreign, cls + ": в файле нет таблицы schema_migrations"},
      {noConfig, cls + ": в файле нет таблицы config"},
      {noMigrations, cls + ": журнал миграций пуст"},
  };
  const auto before = files();
  for (const auto& c : cases) {
    auto v = ValidateBackup(c.path);
    ASSERT_FALSE(v.ok()) << c.path;
    EXPECT_TRUE(v.error().is(ErrNotBackup)) << c.path;
    EXPECT_EQ(v.error().message(), c.message);
  }
  auto missing = ValidateBackup(dir_.file("none"));
  ASSERT_FALSE(missing.ok());
  EXPECT_FALSE(missing.error().is(ErrNotBackup));
  auto ok = ValidateBackup(dbFile);
  ASSERT_TRUE(ok.ok()) << ok.error().message();
  EXPECT_EQ(*ok, 10);
  EXPECT_EQ(files(), before);  // no side file left by any check
}

TEST_F(Restore, StagingTwiceKeepsTheSecondAndABadFileChangesNothing) {
  const std::string a = dir_.file("a.spcdb"), b = dir_.file("b.spcdb");
  database(a, {"Первая"});
  database(b, {"Вторая"});
  database(p_, {"Рабочая"});
  ASSERT_TRUE(StageRestore(p_, a).ok());
  ASSERT_TRUE(StageRestore(p_, b).ok());
  std::ofstream(dir_.file("t.txt")) << "не база";
  auto bad = StageRestore(p_, dir_.file("t.txt"));
  EXPECT_TRUE(bad.error().is(ErrNotBackup));
  EXPECT_FALSE(fileExists(pendingRestorePath(p_) + ".part"));
  auto s = OpenStore(p_);
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_EQ(products(**s), std::vector<std::string>{"Вторая"});
}

// The old database had changes only in its journal: the kept copy and its
// "-wal" hold them; the new database has no stale "-shm".
TEST_F(Restore, AppliedOverADatabaseWithSideFiles) {
  const std::string backup = dir_.file("b.spcdb");
  database(backup, {"Из копии"});
  database(p_, {"Старая"});
  // A writer that ends without closing leaves its journal behind.
  const pid_t child = fork();
  if (child == 0) {
    auto c = sqlite::Connection::open(p_, sqlite::OpenMode::ReadWriteCreate);
    if (!c || !c->exec("PRAGMA wal_autocheckpoint = 0; INSERT INTO products (name) VALUES ('Только в журнале')"))
      _exit(1);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(fileExists(p_ + "-wal"));
  ASSERT_TRUE(fileExists(p_ + "-shm"));

  ASSERT_TRUE(StageRestore(p_, backup).ok());
  auto applied = ApplyPendingRestore(p_);
  ASSERT_TRUE(applied.ok()) << applied.error().message();
  EXPECT_TRUE(*applied);
  EXPECT_FALSE(fileExists(p_ + "-shm"));
  EXPECT_FALSE(fileExists(p_ + "-wal"));
  std::string kept;
  for (const auto& f : files())
    if (f.rfind("spc.db.bak-", 0) == 0 && f.find('-', 11) == std::string::npos) kept = dir_.file(f);
  ASSERT_FALSE(kept.empty());
  EXPECT_TRUE(fileExists(kept + "-wal"));
  {
    auto old = Store::Open(kept);
    ASSERT_TRUE(old.ok());
    EXPECT_EQ(products(**old), (std::vector<std::string>{"Старая", "Только в журнале"}));
  }
  auto s = Store::Open(p_);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(products(**s), std::vector<std::string>{"Из копии"});
}

TEST_F(Restore, OlderBackupIsBroughtUpToDateAndRejectedFilesSetAside) {
  const std::string backup = dir_.file("v3.spcdb");
  database(backup, {"Старой схемы"}, migrationFiles().first(3));
  database(p_, {"Рабочая"});
  ASSERT_TRUE(StageRestore(p_, backup).ok());
  {
    auto s = OpenStore(p_);
    ASSERT_TRUE(s.ok()) << s.error().message();
    EXPECT_EQ(*(*s)->SchemaVersion(), 10);
    EXPECT_EQ(products(**s), std::vector<std::string>{"Старой схемы"});
  }
  // A staged file spoilt after staging: moved aside, the database unchanged.
  std::ofstream(pendingRestorePath(p_)) << "испорчен";
  ::testing::internal::CaptureStderr();
  auto s = OpenStore(p_);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_NE(log.find("восстановление данных отклонено: восстановление отклонено, файл сохранён как "),
            std::string::npos)
      << log;
  EXPECT_EQ(products(**s), std::vector<std::string>{"Старой схемы"});
  EXPECT_FALSE(HasPendingRestore(p_));
}

TEST_F(Restore, AFailedRenameIsRolledBack) {
  const std::string backup = dir_.file("b.spcdb");
  database(backup, {"Из копии"});
  database(p_, {"Рабочая"});
  // Putting the staged file in place fails; the working database goes back.
  detail::restoreMove = [](const std::string& from, const std::string& to) -> util::Status {
    if (from.find(".restore-pending") != std::string::npos) return util::Error("отказ диска");
    return moveIfExists(from, to);
  };
  ASSERT_TRUE(StageRestore(p_, backup).ok());
  auto first = ApplyPendingRestore(p_);
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error().message(), "восстановление: не поставить файл на место: отказ диска");
  ASSERT_TRUE(fileExists(p_));

  // The move back fails as well: the message says where the database lies.
  detail::restoreMove = [](const std::string& from, const std::string& to) -> util::Status {
    const bool kept = from.find(".bak-") != std::string::npos && !from.ends_with("-wal");
    if (from.find(".restore-pending") != std::string::npos || kept) return util::Error("отказ диска");
    return moveIfExists(from, to);
  };
  auto second = ApplyPendingRestore(p_);
  ASSERT_FALSE(second.ok());
  const std::string msg = second.error().message();
  EXPECT_EQ(msg.rfind("восстановление: не поставить файл на место: отказ диска (откат неполон: отказ диска; "
                      "рабочая база лежит как " +
                          p_ + ".bak-",
                      0),
            0u)
      << msg;
  EXPECT_FALSE(fileExists(p_));
}

}  // namespace
}  // namespace store
