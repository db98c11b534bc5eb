// The PostgreSQL layer against a private cluster that scripts/pg-cluster
// starts in a temporary folder once for the whole program.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "store/errors.h"
#include "store/pg/connection.h"
#include "store/pg/errors.h"

namespace store::pg {
namespace {

// Runs a command through the shell; its standard output, or nullopt if it failed.
std::optional<std::string> Output(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return std::nullopt;
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
  if (pclose(p) != 0) return std::nullopt;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The cluster of the whole program: its folder and connection string.
class Cluster : public ::testing::Environment {
 public:
  void SetUp() override {
    // In /tmp, not $TMPDIR: the server's user (postgres when run as root)
    // must reach the folder.
    char tmpl[] = "/tmp/kvarta-pg-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // With this process's id: should it crash or be killed before
    // TearDown, the script's guard removes the cluster.
    auto url = Output(std::string(KVARTA_PG_CLUSTER) + " start " + dir_ + " " + std::to_string(getpid()));
    ASSERT_TRUE(url) << "scripts/pg-cluster start не запустил кластер";
    url_ = *url;
  }
  void TearDown() override {
    if (!dir_.empty()) {
      EXPECT_TRUE(Output(std::string(KVARTA_PG_CLUSTER) + " stop " + dir_));
    }
  }
  static const std::string& URL() { return url_; }

 private:
  std::string dir_;
  static inline std::string url_;
};

const auto* const kCluster = ::testing::AddGlobalTestEnvironment(new Cluster);

Connection Connect() {
  auto conn = Connection::Open(Cluster::URL());
  EXPECT_TRUE(conn) << conn.error().message();
  return std::move(conn.value());
}

void Exec(Connection& c, const std::string& sql) {
  auto ran = c.ExecScript(sql);
  ASSERT_TRUE(ran) << ran.error().message();
}

int64_t CountOf(Connection& c, const std::string& table) {
  auto rows = c.Query("SELECT count(*) FROM " + table);
  EXPECT_TRUE(rows) << rows.error().message();
  auto n = rows->Get<int64_t>(0, 0);
  EXPECT_TRUE(n);
  return *n;
}

TEST(PgConnection, ParametersOfEachTypeMakeTheRoundTrip) {
  Connection c = Connect();
  Exec(c,
       "DROP TABLE IF EXISTS kinds; CREATE TABLE kinds (id bigserial PRIMARY KEY, n bigint, x double precision, "
       "t text, b boolean)");
  const std::string cyrillic = "Вал Ø12 — «Ёлка» ёЁ";
  auto ins = c.QueryValues("INSERT INTO kinds (n, x, t, b) VALUES ($1, $2, $3, $4), ($5, $6, $7, $8) RETURNING id",
                           std::numeric_limits<int64_t>::min(), 0.1, cyrillic, true,  //
                           std::optional<int64_t>(), std::optional<double>(), nullptr, std::optional<bool>());
  ASSERT_TRUE(ins) << ins.error().message();
  EXPECT_EQ(ins->Count(), 2);
  EXPECT_EQ(ins->Affected(), 2);

  auto rows = c.Query("SELECT n, x, t, b FROM kinds ORDER BY id");
  ASSERT_TRUE(rows) << rows.error().message();
  ASSERT_EQ(rows->Count(), 2);
  EXPECT_EQ(*rows->Get<int64_t>(0, 0), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(*rows->Get<double>(0, 1), 0.1);
  EXPECT_EQ(*rows->Get<std::string>(0, 2), cyrillic);
  EXPECT_EQ(*rows->Get<bool>(0, 3), true);
  for (int col = 0; col < 4; ++col) EXPECT_TRUE(rows->IsNull(1, col));
  EXPECT_EQ(*rows->Get<std::optional<int64_t>>(1, 0), std::nullopt);
  EXPECT_EQ(*rows->Get<std::optional<double>>(1, 1), std::nullopt);
  EXPECT_EQ(*rows->Get<std::optional<std::string>>(1, 2), std::nullopt);
  EXPECT_EQ(*rows->Get<std::optional<std::string>>(0, 2), cyrillic);

  // NULL read as a value, text read as a number, a cell outside the result.
  auto null = rows->Get<int64_t>(1, 0);
  ASSERT_FALSE(null);
  EXPECT_EQ(null.error().message(), "строка 1, столбец n: пустое значение (NULL)");
  auto notNumber = rows->Get<int64_t>(0, 2);
  ASSERT_FALSE(notNumber);
  EXPECT_EQ(notNumber.error().message(), "строка 0, столбец t: \"" + cyrillic + "\" не является целым числом");
  EXPECT_FALSE(rows->Get<std::string>(2, 0));

  // A zero byte would cut the text short on its way: refused, nothing stored.
  auto zero = c.QueryValues("INSERT INTO kinds (t) VALUES ($1)", std::string("до\0после", 15));
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().message(), "текст с нулевым символом (\\0) не сохраняется в PostgreSQL");
  EXPECT_EQ(CountOf(c, "kinds"), 2);
}

TEST(PgConnection, DoublesAndTextsComeBackExactly) {
  Connection c = Connect();
  const double kInf = std::numeric_limits<double>::infinity();
  for (double x : {0.1, -2.5e-310, 1e300, 123456789.125, -0.0, kInf, -kInf}) {
    auto rows = c.QueryValues("SELECT $1::double precision", x);
    ASSERT_TRUE(rows) << rows.error().message();
    auto back = rows->Get<double>(0, 0);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, x) << x;
    EXPECT_EQ(std::signbit(*back), std::signbit(x)) << x;
  }
  auto nan = c.QueryValues("SELECT $1::double precision", std::nan(""));
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan->Get<double>(0, 0)));
  // The empty text is not NULL; a quote and a backslash pass as they are.
  for (std::string t : {"", "'; DROP TABLE kinds; --", "a\\b\"c", "Ъ"}) {
    auto rows = c.QueryValues("SELECT $1::text, $1::text IS NULL", t);
    ASSERT_TRUE(rows) << rows.error().message();
    EXPECT_EQ(*rows->Get<std::string>(0, 0), t);
    EXPECT_FALSE(*rows->Get<bool>(0, 1));
  }
}

TEST(PgConnection, SQLStatesMapToTheStoreClasses) {
  Connection c = Connect();
  Exec(c,
       "DROP TABLE IF EXISTS child, parent; CREATE TABLE parent (id bigint PRIMARY KEY, no text UNIQUE); "
       "CREATE TABLE child (parent_id bigint NOT NULL REFERENCES parent(id)); "
       "INSERT INTO parent VALUES (1, '№ 1'); INSERT INTO child VALUES (1)");
  struct Case {
    const char* Name;
    std::string SQL;
    const char* State;
    const util::ErrorClass* Class;
  };
  const Case cases[] = {
      {"unique", "INSERT INTO parent VALUES (2, '№ 1')", "23505", &ErrUnique},
      {"foreign key on delete", "DELETE FROM parent WHERE id = 1", "23503", &ErrInUse},
      {"foreign key on insert", "INSERT INTO child VALUES (7)", "23503", &ErrInUse},
      {"not null: no class", "INSERT INTO child VALUES (NULL)", "23502", nullptr},
      {"syntax: no class", "SELEC 1", "42601", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    auto ran = c.Query(k.SQL);
    ASSERT_FALSE(ran);
    EXPECT_EQ(c.LastSQLState(), k.State);
    EXPECT_EQ(ran.error().Class(), k.Class);
    const std::string& msg = ran.error().message();
    EXPECT_NE(msg.find(std::string("(SQLSTATE ") + k.State + ")"), std::string::npos) << msg;
    if (k.Class != nullptr) {
      EXPECT_EQ(msg.rfind(std::string(k.Class->Message) + ": ", 0), 0u) << msg;
    }
  }
  EXPECT_EQ(CountOf(c, "parent"), 1);
}

// A port on 127.0.0.1 that is bound but not listening: a connection to it
// is refused. The socket stays open while the object lives.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), len), 0);
    EXPECT_EQ(getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len), 0);
    port_ = ntohs(a.sin_port);
  }
  ~RefusingPort() { close(fd_); }
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(PgConnection, AnUnreachableServerGivesARussianReasonOnOneLine) {
  RefusingPort refusing;
  const std::string port = std::to_string(refusing.Port());
  const std::string clusterPort = Cluster::URL().substr(Cluster::URL().rfind(':') + 1, 5);
  struct Case {
    std::string ConnInfo;
    const util::ErrorClass* Class;
    const char* Prefix;
    const char* Reason;
  };
  const Case cases[] = {
      {"postgresql://kvarta:Секрет@127.0.0.1:" + port + "/kvarta?connect_timeout=5", &ErrUnavailable,
       "база данных PostgreSQL недоступна: сервер не принимает соединений по этому адресу и порту (",
       "Connection refused"},
      {"postgresql://kvarta@127.0.0.1:" + clusterPort + "/nowhere", &ErrUnavailable,
       "база данных PostgreSQL недоступна: на сервере нет такой базы данных (", "\"nowhere\" does not exist"},
      {"postgresql://stranger@127.0.0.1:" + clusterPort + "/kvarta", &ErrUnavailable,
       "база данных PostgreSQL недоступна: на сервере нет такого пользователя (", "\"stranger\""},
      {"host=127.0.0.1 password=Секрет colour=red", nullptr, "строка подключения к PostgreSQL неверна: ", "\"colour\""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ConnInfo);
    auto conn = Connection::Open(k.ConnInfo);
    ASSERT_FALSE(conn);
    const std::string& msg = conn.error().message();
    EXPECT_EQ(conn.error().Class(), k.Class);
    EXPECT_EQ(msg.rfind(k.Prefix, 0), 0u) << msg;
    EXPECT_NE(msg.find(k.Reason), std::string::npos) << msg;
    EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;
    EXPECT_EQ(msg.find("Секрет"), std::string::npos) << msg;
  }
}

TEST(PgConnection, ALostConnectionIsUnavailable) {
  Connection victim = Connect();
  Connection other = Connect();
  auto pid = victim.Query("SELECT pg_backend_pid()");
  ASSERT_TRUE(pid);
  auto killed = other.QueryValues("SELECT pg_terminate_backend($1::int)", *pid->Get<int64_t>(0, 0));
  ASSERT_TRUE(killed) << killed.error().message();
  auto ran = victim.Query("SELECT 1");
  ASSERT_FALSE(ran);
  EXPECT_TRUE(ran.error().Is(ErrUnavailable)) << ran.error().message() << " " << victim.LastSQLState();
  EXPECT_EQ(ran.error().message().rfind("база данных PostgreSQL недоступна: соединение с сервером потеряно (", 0), 0u)
      << ran.error().message();
  victim.Close();
  auto closed = victim.Query("SELECT 1");
  ASSERT_FALSE(closed);
  EXPECT_TRUE(closed.error().Is(ErrUnavailable));
}

TEST(PgTransaction, OnlyACommittedTransactionLeavesRows) {
  Connection c = Connect();
  Exec(c, "DROP TABLE IF EXISTS numbers; CREATE TABLE numbers (no text PRIMARY KEY)");
  {
    auto tx = Transaction::Begin(c);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(c.QueryValues("INSERT INTO numbers VALUES ($1)", "П-1"));
    EXPECT_TRUE(c.InTransaction());
  }  // dropped without Commit: rolled back
  EXPECT_FALSE(c.InTransaction());
  EXPECT_EQ(CountOf(c, "numbers"), 0);

  {
    // A failed statement aborts the transaction; its Commit says so.
    auto tx = Transaction::Begin(c);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(c.QueryValues("INSERT INTO numbers VALUES ($1)", "П-2"));
    EXPECT_FALSE(c.QueryValues("INSERT INTO numbers VALUES ($1)", "П-2"));
    auto done = tx->Commit();
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message(), "транзакция не зафиксирована: один из её операторов завершился ошибкой");
  }
  EXPECT_EQ(CountOf(c, "numbers"), 0);

  {
    auto tx = Transaction::Begin(c);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(c.QueryValues("INSERT INTO numbers VALUES ($1)", "П-3"));
    auto done = tx->Commit();
    ASSERT_TRUE(done) << done.error().message();
  }
  EXPECT_EQ(CountOf(c, "numbers"), 1);
}

TEST(PgTransaction, ASerializableConflictAsksForARetry) {
  Connection a = Connect();
  Connection b = Connect();
  Exec(a, "DROP TABLE IF EXISTS chain; CREATE TABLE chain (pos bigint)");
  auto ta = Transaction::Begin(a, Isolation::Serializable);
  auto tb = Transaction::Begin(b, Isolation::Serializable);
  ASSERT_TRUE(ta && tb);
  // Both read the head, both append after it: only one may commit.
  for (Connection* c : {&a, &b}) {
    ASSERT_TRUE(c->Query("SELECT coalesce(max(pos), 0) FROM chain"));
    ASSERT_TRUE(c->Query("INSERT INTO chain SELECT coalesce(max(pos), 0) + 1 FROM chain"));
  }
  ASSERT_TRUE(ta->Commit());
  auto second = tb->Commit();
  ASSERT_FALSE(second);
  EXPECT_TRUE(second.error().Is(ErrRetry)) << second.error().message();
  EXPECT_EQ(b.LastSQLState(), "40001");
  EXPECT_EQ(CountOf(a, "chain"), 1);
}

}  // namespace
}  // namespace store::pg
