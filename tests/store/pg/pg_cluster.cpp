#include "pg_cluster.h"

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <optional>

namespace store::pg::testing {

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
    auto url = Output(std::string(KVARTA_PG_CLUSTER) + " start " + dir_);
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

}  // namespace

const std::string& ClusterURL() { return Cluster::URL(); }

std::string FreshDatabase() {
  static std::atomic<int> next{1};
  const std::string name = "t_" + std::to_string(next++);
  Connection c = Connect();
  Exec(c, "CREATE DATABASE " + name);
  const std::string& url = ClusterURL();
  return url.substr(0, url.rfind('/') + 1) + name;
}

Connection Connect(const std::string& url) {
  auto conn = Connection::Open(url);
  EXPECT_TRUE(conn) << conn.error().message();
  return std::move(conn.value());
}

void Exec(Connection& c, const std::string& sql) {
  auto ran = c.ExecScript(sql);
  ASSERT_TRUE(ran) << sql << ": " << ran.error().message();
}

int64_t Scalar(Connection& c, const std::string& sql) {
  auto rows = c.Query(sql);
  EXPECT_TRUE(rows) << sql << ": " << rows.error().message();
  if (!rows || rows->Count() == 0) return -1;
  auto n = rows->Get<int64_t>(0, 0);
  EXPECT_TRUE(n) << sql << ": " << n.error().message();
  return n ? *n : -1;
}

std::vector<std::string> Column(Connection& c, const std::string& sql) {
  std::vector<std::string> out;
  auto rows = c.Query(sql);
  EXPECT_TRUE(rows) << sql << ": " << rows.error().message();
  if (!rows) return out;
  for (int r = 0; r < rows->Count(); ++r) out.push_back(rows->Get<std::optional<std::string>>(r, 0)->value_or(""));
  return out;
}

}  // namespace store::pg::testing
