// Backup files and restoring from them: validation, staging, the start-up
// step and its rollback.
#include "store/restore.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "store/files.h"
#include "store/migrate.h"
#include "store_testing.h"

namespace store {
namespace {

// The smallest version no built-in migration has.
int64_t FirstUnknownVersion() {
  std::vector<int64_t> known;
  for (const auto& f : store::MigrationFiles()) known.push_back(std::stoll(std::string(f.Path.substr(0, 4))));
  int64_t v = 1;
  while (std::find(known.begin(), known.end(), v) != known.end()) ++v;
  return v;
}

using testing::TempDir;

namespace fs = std::filesystem;

class Restore : public ::testing::Test {
 protected:
  void TearDown() override {
    detail::restoreMove = MoveIfExists;
    detail::openRestored = [](const std::string& path) { return Store::Open(path); };
  }

  // A database at `path` holding the given products (and a backup of it at
  // `backup` when given).
  void Database(const std::string& path, std::initializer_list<const char*> products,
                util::EmbeddedFiles migrations = MigrationFiles()) {
    auto s = Store::Open(path, migrations);
    ASSERT_TRUE(s.ok()) << s.error().message();
    for (const char* name : products) {
      auto st = StoreTestAccess::WithConn(**s, [name](sqlite::Connection& c) {
        return c.Exec(std::string("INSERT INTO products (name) VALUES ('") + name + "')");
      });
      ASSERT_TRUE(st.ok()) << st.error().message();
    }
  }
  std::vector<std::string> Products(Store& s) {
    std::vector<std::string> out;
    auto list = s.ListProducts();
    EXPECT_TRUE(list.ok());
    if (list.ok())
      for (const auto& p : *list) out.push_back(p.Name);
    return out;
  }
  std::optional<RestoreOutcome> RecordedRestore(Store& s) {
    auto last = LastRestore(s);
    EXPECT_TRUE(last.ok());
    return last.ok() ? *last : std::nullopt;
  }
  std::string KeptPath() {
    for (const auto& f : Files())
      if (f.rfind("spc.db.bak-", 0) == 0 && f.find('-', 11) == std::string::npos) return dir_.File(f);
    return "";
  }
  std::vector<std::string> Files() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_.Path())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  TempDir dir_;
  const std::string p_ = dir_.File("spc.db");
};

TEST_F(Restore, ValidationNamesEachFault) {
  const std::string dbFile = dir_.File("db.spcdb");
  Database(dbFile, {});
  auto exec = [&](const std::string& path, const std::string& sql) {
    auto c = testing::OpenRaw(path);
    testing::ExecOrFail(c, sql);
  };
  const std::string noConfig = dir_.File("noconfig.spcdb");
  fs::copy_file(dbFile, noConfig);
  exec(noConfig, "DROP TABLE config");
  const std::string noMigrations = dir_.File("nomig.spcdb");
  fs::copy_file(dbFile, noMigrations);
  exec(noMigrations, "DELETE FROM schema_migrations");
  const std::string foreign = dir_.File("foreign.db");
  exec(foreign, "CREATE TABLE t (x)");
  const std::string tiny = dir_.File("tiny");
  std::ofstream(tiny) << "0123456789";
  const std::string text = dir_.File("text");
  std::ofstream(text) << "это просто текст, а не база данных";
  fs::create_directory(dir_.File("folder"));

  const std::string cls(ErrNotBackup.Message);
  const struct {
    std::string Path, Message;
  } cases[] = {
      {tiny, cls + ": файл пуст или слишком мал"},
      {text, cls + ": неверная сигнатура файла"},
      {dir_.File("folder"), cls + ": " + dir_.File("folder") + " — это каталог"},
      {foreign, cls + ": в файле нет таблицы schema_migrations"},
      {noConfig, cls + ": в файле нет таблицы config"},
      {noMigrations, cls + ": журнал миграций пуст"},
  };
  const auto before = Files();
  for (const auto& c : cases) {
    auto v = ValidateBackup(c.Path);
    ASSERT_FALSE(v.ok()) << c.Path;
    EXPECT_TRUE(v.error().Is(ErrNotBackup)) << c.Path;
    EXPECT_EQ(v.error().message(), c.Message);
  }
  auto missing = ValidateBackup(dir_.File("none"));
  ASSERT_FALSE(missing.ok());
  EXPECT_FALSE(missing.error().Is(ErrNotBackup));
  auto ok = ValidateBackup(dbFile);
  ASSERT_TRUE(ok.ok()) << ok.error().message();
  EXPECT_EQ(*ok, testing::LatestVersion());
  EXPECT_EQ(Files(), before);  // no side file left by any check
}

TEST_F(Restore, StagingTwiceKeepsTheSecondAndABadFileChangesNothing) {
  const std::string a = dir_.File("a.spcdb"), b = dir_.File("b.spcdb");
  Database(a, {"Первая"});
  Database(b, {"Вторая"});
  Database(p_, {"Рабочая"});
  ASSERT_TRUE(StageRestore(p_, a).ok());
  ASSERT_TRUE(StageRestore(p_, b).ok());
  std::ofstream(dir_.File("t.txt")) << "не база";
  auto bad = StageRestore(p_, dir_.File("t.txt"));
  EXPECT_TRUE(bad.error().Is(ErrNotBackup));
  EXPECT_FALSE(FileExists(PendingRestorePath(p_) + ".part"));
  auto s = OpenStore(p_);
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_EQ(Products(**s), std::vector<std::string>{"Вторая"});
}

// The old database had changes only in its journal: the kept copy holds
// them; the new database has no stale "-wal" or "-shm".
TEST_F(Restore, AppliedOverADatabaseWithSideFiles) {
  const std::string backup = dir_.File("b.spcdb");
  Database(backup, {"Из копии"});
  Database(p_, {"Старая"});
  // A writer that ends without closing leaves its journal behind.
  const pid_t child = fork();
  if (child == 0) {
    auto c = sqlite::Connection::Open(p_, sqlite::OpenMode::ReadWriteCreate);
    if (!c || !c->Exec("PRAGMA wal_autocheckpoint = 0; INSERT INTO products (name) VALUES ('Только в журнале')"))
      _exit(1);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(FileExists(p_ + "-wal"));
  ASSERT_TRUE(FileExists(p_ + "-shm"));

  ASSERT_TRUE(StageRestore(p_, backup).ok());
  auto applied = ApplyPendingRestore(p_);
  ASSERT_TRUE(applied.ok()) << applied.error().message();
  EXPECT_TRUE(*applied);
  EXPECT_FALSE(FileExists(p_ + "-shm"));
  EXPECT_FALSE(FileExists(p_ + "-wal"));
  const std::string kept = KeptPath();
  ASSERT_FALSE(kept.empty());
  EXPECT_FALSE(FileExists(kept + "-wal"));  // folded into the kept file before it was moved
  {
    auto old = Store::Open(kept);
    ASSERT_TRUE(old.ok());
    EXPECT_EQ(Products(**old), (std::vector<std::string>{"Старая", "Только в журнале"}));
  }
  auto s = Store::Open(p_);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(Products(**s), std::vector<std::string>{"Из копии"});
}

TEST_F(Restore, OlderBackupIsBroughtUpToDateAndRejectedFilesSetAside) {
  const std::string backup = dir_.File("v3.spcdb");
  Database(backup, {"Старой схемы"}, MigrationFiles().first(3));
  Database(p_, {"Рабочая"});
  ASSERT_TRUE(StageRestore(p_, backup).ok());
  {
    auto s = OpenStore(p_);
    ASSERT_TRUE(s.ok()) << s.error().message();
    EXPECT_EQ(*(*s)->SchemaVersion(), testing::LatestVersion());
    EXPECT_EQ(Products(**s), std::vector<std::string>{"Старой схемы"});
  }
  // A staged file spoilt after staging: moved aside, the database unchanged.
  std::ofstream(PendingRestorePath(p_)) << "испорчен";
  ::testing::internal::CaptureStderr();
  auto s = OpenStore(p_);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_NE(log.find("восстановление данных отклонено: восстановление отклонено, файл сохранён как "),
            std::string::npos)
      << log;
  EXPECT_EQ(Products(**s), std::vector<std::string>{"Старой схемы"});
  EXPECT_FALSE(HasPendingRestore(p_));
}

TEST_F(Restore, AFailedRenameIsRolledBack) {
  const std::string backup = dir_.File("b.spcdb");
  Database(backup, {"Из копии"});
  Database(p_, {"Рабочая"});
  // Putting the staged file in place fails; the working database goes back.
  detail::restoreMove = [](const std::string& from, const std::string& to) -> util::Status {
    if (from.find(".restore-pending") != std::string::npos) return util::Error("отказ диска");
    return MoveIfExists(from, to);
  };
  ASSERT_TRUE(StageRestore(p_, backup).ok());
  auto first = ApplyPendingRestore(p_);
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error().message(), "восстановление: не поставить файл на место: отказ диска");
  ASSERT_TRUE(FileExists(p_));

  // The move back fails as well: the message says where the database lies.
  detail::restoreMove = [](const std::string& from, const std::string& to) -> util::Status {
    const bool kept = from.find(".bak-") != std::string::npos && !from.ends_with("-wal");
    if (from.find(".restore-pending") != std::string::npos || kept) return util::Error("отказ диска");
    return MoveIfExists(from, to);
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
  EXPECT_FALSE(FileExists(p_));
}

// Files that pass the first checks but would leave a database the
// program cannot start on, or damaged data, are refused before staging.
TEST_F(Restore, FilesThatWouldNotStartAreRefused) {
  auto exec = [](const std::string& path, const std::string& sql) {
    auto c = testing::OpenRaw(path);
    testing::ExecOrFail(c, sql);
  };
  const std::string nineTables =
      "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY); CREATE TABLE users (x); "
      "CREATE TABLE instruments (x); CREATE TABLE products (x); CREATE TABLE operations (x); "
      "CREATE TABLE characteristics (x); CREATE TABLE sessions (x); CREATE TABLE protocols (x); "
      "CREATE TABLE config (x);";
  const std::string otherColumns = dir_.File("other.spcdb");
  exec(otherColumns, nineTables + "INSERT INTO schema_migrations VALUES (1), (2);");
  const std::string newer = dir_.File("newer.spcdb");
  exec(newer, nineTables +
                  "WITH RECURSIVE v(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM v WHERE n < 99) "
                  "INSERT INTO schema_migrations SELECT n FROM v;");
  const std::string changed = dir_.File("changed.spcdb");
  Database(changed, {"Вал"});
  exec(changed, "ALTER TABLE products ADD COLUMN extra TEXT");

  // The last 30 % of the pages zeroed, the schema pages intact.
  const std::string damaged = dir_.File("damaged.spcdb");
  Database(damaged, {});
  exec(damaged,
       "WITH RECURSIVE v(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM v WHERE n < 3000) "
       "INSERT INTO products (name) SELECT 'Изделие ' || n || ' ' || hex(randomblob(100)) FROM v;"
       "PRAGMA wal_checkpoint(TRUNCATE);");
  {
    const auto size = fs::file_size(damaged);
    const auto pages = size / 4096;
    std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>((pages - pages * 3 / 10) * 4096));
    const std::string zeros(size - static_cast<size_t>(f.tellp()), '\0');
    f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }

  const std::string cls(ErrNotBackup.Message);
  const struct {
    std::string Path, Message;  // the message's beginning
  } cases[] = {
      {otherColumns, cls + ": копия не приводится к схеме этой версии программы: миграция 0003_draft_unique.sql: "},
      {newer, cls + ": копия сделана более новой версией программы (миграция " + std::to_string(FirstUnknownVersion()) +
                  " этой версии неизвестна)"},
      {changed, cls + ": схема данных не совпадает со схемой этой версии программы (таблица products)"},
      {damaged, cls + ": файл повреждён (проверка целостности: "},
  };
  Database(p_, {"Рабочая"});
  const auto before = Files();
  for (const auto& c : cases) {
    auto st = StageRestore(p_, c.Path);
    ASSERT_FALSE(st.ok()) << c.Path;
    EXPECT_TRUE(st.error().Is(ErrNotBackup)) << c.Path;
    EXPECT_EQ(st.error().message().rfind(c.Message, 0), 0u) << st.error().message();
  }
  EXPECT_EQ(Files(), before);  // nothing staged, no check copy left
  auto s = OpenStore(p_);
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_EQ(Products(**s), std::vector<std::string>{"Рабочая"});
}

// A restored database that passed the checks and still does not open is set
// aside at start-up; the old database is put back and the program starts.
TEST_F(Restore, ARestoredDatabaseThatDoesNotOpenIsRolledBack) {
  const std::string backup = dir_.File("b.spcdb");
  Database(backup, {"Из копии"});
  Database(p_, {"Рабочая"});
  ASSERT_TRUE(StageRestore(p_, backup).ok());
  detail::openRestored = [](const std::string&) -> util::Result<std::unique_ptr<Store>> {
    return util::Error("миграция 0003_draft_unique.sql: no such column: characteristic_id");
  };
  ::testing::internal::CaptureStderr();
  auto s = OpenStore(p_);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_EQ(Products(**s), std::vector<std::string>{"Рабочая"});
  EXPECT_NE(log.find("восстановление данных отменено: база из файла не открылась (миграция 0003_draft_unique.sql"),
            std::string::npos)
      << log;
  auto last = RecordedRestore(**s);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->Outcome, kRestoreRolledBack);
  EXPECT_EQ(last->Reason, "миграция 0003_draft_unique.sql: no such column: characteristic_id");
  EXPECT_EQ(last->At.size(), 20u);
  EXPECT_FALSE(HasPendingRestore(p_));
  EXPECT_TRUE(KeptPath().empty());  // the kept database is the working one again
  bool rejected = false;
  for (const auto& f : Files()) rejected |= f.rfind("spc.db.restore-rejected-", 0) == 0 && !f.ends_with("-wal");
  EXPECT_TRUE(rejected);
}

TEST_F(Restore, OutcomesAreRecordedInTheDatabaseStartedOn) {
  const std::string backup = dir_.File("b.spcdb");
  Database(backup, {"Из копии"});
  Database(p_, {"Рабочая"});
  {
    auto s = OpenStore(p_);
    ASSERT_TRUE(s.ok());
    EXPECT_FALSE(RecordedRestore(**s));
  }
  ASSERT_TRUE(StageRestore(p_, backup).ok());
  {
    auto s = OpenStore(p_);
    ASSERT_TRUE(s.ok());
    auto last = RecordedRestore(**s);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Outcome, kRestoreApplied);
    EXPECT_EQ(last->Reason, "");
  }
  std::ofstream(PendingRestorePath(p_)) << "испорчен";
  auto s = OpenStore(p_);
  ASSERT_TRUE(s.ok());
  auto last = RecordedRestore(**s);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->Outcome, kRestoreRefused);
  EXPECT_NE(last->Reason.find("неверная сигнатура файла"), std::string::npos) << last->Reason;
}

// A start killed right after the working database was renamed, before its
// journal followed: the next start must not lose what was only in the
// journal.
TEST_F(Restore, KeptCopyIsWholeWhenAStartIsKilledMidMove) {
  const std::string backup = dir_.File("b.spcdb");
  Database(backup, {"Из копии"});
  Database(p_, {"Старая"});
  const pid_t writer = fork();
  if (writer == 0) {
    auto c = sqlite::Connection::Open(p_, sqlite::OpenMode::ReadWriteCreate);
    if (!c || !c->Exec("PRAGMA wal_autocheckpoint = 0; INSERT INTO products (name) VALUES ('Только в журнале')"))
      _exit(1);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(StageRestore(p_, backup).ok());

  const pid_t start = fork();
  if (start == 0) {
    detail::restoreMove = [](const std::string& from, const std::string& to) -> util::Status {
      if (from.ends_with("-wal")) _exit(9);  // killed between the two moves
      return MoveIfExists(from, to);
    };
    (void)ApplyPendingRestore(p_);
    _exit(0);
  }
  ASSERT_EQ(waitpid(start, &status, 0), start);
  ASSERT_TRUE(WIFEXITED(status));

  auto s = OpenStore(p_);
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_EQ(Products(**s), std::vector<std::string>{"Из копии"});
  const std::string kept = KeptPath();
  ASSERT_FALSE(kept.empty());
  auto old = Store::Open(kept);
  ASSERT_TRUE(old.ok()) << old.error().message();
  EXPECT_EQ(Products(**old), (std::vector<std::string>{"Старая", "Только в журнале"}));
}

}  // namespace
}  // namespace store
