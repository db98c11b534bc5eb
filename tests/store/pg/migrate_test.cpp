// The PostgreSQL migration runner, each test on a fresh database of its own.
#include "store/pg/migrate.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "pg_cluster.h"
#include "store/pg/locks.h"

namespace store::pg {
namespace {

using testing::Connect;
using testing::CountOf;
using testing::Exec;
using testing::FreshDatabase;
using testing::Scalar;

// Whether another connection could take the runner's lock now (and gives it back).
bool LockIsFree(const std::string& url) {
  Connection other = Connect(url);
  auto got = other.QueryValues("SELECT pg_try_advisory_lock($1::bigint)", kMigrationLock);
  EXPECT_TRUE(got) << got.error().message();
  const bool free = got && *got->Get<bool>(0, 0);
  if (free) {
    EXPECT_TRUE(other.QueryValues("SELECT pg_advisory_unlock($1::bigint)", kMigrationLock));
  }
  return free;
}

int64_t Version(Connection& c) {
  auto v = SchemaVersion(c);
  EXPECT_TRUE(v) << v.error().message();
  return v ? *v : -1;
}

TEST(PgMigrate, AFreshDatabaseReachesTheLastScriptAndASecondRunChangesNothing) {
  const std::string url = FreshDatabase();
  Connection c = Connect(url);
  auto first = Migrate(c);
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(Version(c), 14);
  EXPECT_EQ(CountOf(c, "schema_migrations"), 1);
  EXPECT_EQ(CountOf(c, "app_meta"), 1);
  EXPECT_TRUE(LockIsFree(url));

  auto again = Migrate(c);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(Version(c), 14);
  EXPECT_EQ(CountOf(c, "schema_migrations"), 1);
  EXPECT_EQ(CountOf(c, "app_meta"), 1);
}

TEST(PgMigrate, TwoInstancesStartingAtOnceBothSucceedAndTheScriptsRunOnce) {
  const std::string url = FreshDatabase();
  // The first script sleeps, so the second instance arrives while it runs;
  // without the lock both would apply it and one would fail on the table.
  const util::EmbeddedFile files[] = {
      {"0001_slow.sql", "SELECT pg_sleep(0.5); CREATE TABLE ran (n bigint); INSERT INTO ran VALUES (1);"},
      {"0002_more.sql", "INSERT INTO ran VALUES (2);"},
  };
  util::Status results[2];
  {
    std::thread a([&] {
      Connection c = Connect(url);
      results[0] = Migrate(c, files);
    });
    std::thread b([&] {
      Connection c = Connect(url);
      results[1] = Migrate(c, files);
    });
    a.join();
    b.join();
  }
  for (const util::Status& r : results) EXPECT_TRUE(r) << r.error().message();
  Connection c = Connect(url);
  EXPECT_EQ(CountOf(c, "ran"), 2);
  EXPECT_EQ(CountOf(c, "schema_migrations"), 2);
  EXPECT_EQ(Version(c), 2);
}

TEST(PgMigrate, ADatabaseNewerThanTheProgramIsRefused) {
  const std::string url = FreshDatabase();
  Connection c = Connect(url);
  ASSERT_TRUE(Migrate(c));
  Exec(c, "INSERT INTO schema_migrations (version) VALUES (15)");
  auto refused = Migrate(c);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "схема базы данных новее программы: версия 15, программа знает до 14 — обновите программу");
  EXPECT_EQ(Version(c), 15);
  EXPECT_TRUE(LockIsFree(url));
}

TEST(PgMigrate, AFailingScriptLeavesNothingOfItselfAndIsNamed) {
  const std::string url = FreshDatabase();
  Connection c = Connect(url);
  const util::EmbeddedFile files[] = {
      {"0002_half.sql", "CREATE TABLE half (n bigint); INSERT INTO half VALUES (1); INSERT INTO nowhere VALUES (1);"},
      {"0001_first.sql", "CREATE TABLE first (n bigint);"},
      {"0003_never.sql", "CREATE TABLE never (n bigint);"},
  };
  auto failed = Migrate(c, files);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message().rfind("миграция 0002_half.sql: ", 0), 0u) << failed.error().message();
  EXPECT_NE(failed.error().message().find("nowhere"), std::string::npos) << failed.error().message();
  // The script before it stays applied; nothing of it or after it is left.
  EXPECT_EQ(Version(c), 1);
  EXPECT_EQ(Scalar(c, "SELECT count(*) FROM pg_tables WHERE tablename IN ('first', 'half', 'never')"), 1);
  EXPECT_EQ(Scalar(c, "SELECT count(*) FROM pg_tables WHERE tablename = 'first'"), 1);
  EXPECT_FALSE(c.InTransaction());
  EXPECT_TRUE(LockIsFree(url));

  // A name without a number is refused before the database is touched.
  const util::EmbeddedFile unnumbered[] = {{"init.sql", "CREATE TABLE x (n bigint);"}};
  auto bad = Migrate(c, unnumbered);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message().rfind("миграция init.sql: имя должно начинаться с номера: ", 0), 0u)
      << bad.error().message();
}

}  // namespace
}  // namespace store::pg
