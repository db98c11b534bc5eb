// The PostgreSQL store's life: opening against a server that is not there,
// and a connection lost while running (the server ended it), after which
// the store connects again by itself.
#include <gtest/gtest.h>

#include <string>

#include "pg_cluster.h"
#include "store/errors.h"
#include "store/store.h"

namespace store::pg {
namespace {

TEST(PgStoreLife, NoServerAtStartIsOneRussianLineOfTheUnavailableClass) {
  // Port 1: nothing listens there on a test machine.
  auto opened = Store::Open("postgresql://kvarta:Секрет@127.0.0.1:1/kvarta?connect_timeout=3");
  ASSERT_FALSE(opened.ok());
  const std::string message = opened.error().message();
  EXPECT_TRUE(opened.error().Is(ErrUnavailable)) << message;
  EXPECT_EQ(message.rfind("открытие БД: база данных PostgreSQL недоступна", 0), 0u) << message;
  EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  EXPECT_EQ(message.find("Секрет"), std::string::npos) << "the password never shows: " << message;
}

TEST(PgStoreLife, ALostConnectionFailsOneOperationAndTheNextConnectsAgain) {
  const std::string url = testing::FreshDatabase();
  auto opened = Store::Open(url);
  ASSERT_TRUE(opened.ok()) << opened.error().message();
  Store& s = **opened;
  ASSERT_TRUE(s.SetMeta("k", "1").ok());
  EXPECT_FALSE(s.IsFile());
  EXPECT_EQ(s.Path().find("Секрет"), std::string::npos);

  // The server ends every other connection to the database, as a restart
  // or a failover would.
  Connection admin = testing::Connect();
  const std::string db = url.substr(url.rfind('/') + 1);
  testing::Exec(admin, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + db +
                           "' AND pid <> pg_backend_pid()");

  auto lost = s.GetMeta("k");
  ASSERT_FALSE(lost.ok());
  EXPECT_TRUE(lost.error().Is(ErrUnavailable)) << lost.error().message();
  ASSERT_TRUE(s.Ping().ok()) << "the next operation connects again";
  auto again = s.GetMeta("k");
  ASSERT_TRUE(again.ok()) << again.error().message();
  EXPECT_EQ(*again, "1");
}

TEST(PgStoreLife, ASchemaNewerThanTheProgramIsRefused) {
  const std::string url = testing::FreshDatabase();
  ASSERT_TRUE(Store::Open(url).ok());
  Connection c = testing::Connect(url);
  testing::Exec(c, "INSERT INTO schema_migrations (version) VALUES (999)");
  auto opened = Store::Open(url);
  ASSERT_FALSE(opened.ok());
  EXPECT_NE(opened.error().message().find("схема базы данных новее программы"), std::string::npos)
      << opened.error().message();
}

}  // namespace
}  // namespace store::pg
