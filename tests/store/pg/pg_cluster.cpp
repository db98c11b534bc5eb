#include "pg_cluster.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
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

// The cluster of the whole program: started on first use, so that a run of
// tests that need none starts none, and removed when the program ends.
class Cluster : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!dir_.empty()) {
      EXPECT_TRUE(Output(std::string(KVARTA_PG_CLUSTER) + " stop " + dir_));
      dir_.clear();
    }
  }
  static const std::string& URL() {
    std::call_once(started_, Start);
    return url_;
  }

 private:
  static void Start() {
    // In /tmp, not $TMPDIR: the server's user (postgres when run as root)
    // must reach the folder.
    char tmpl[] = "/tmp/kvarta-pg-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
      ADD_FAILURE() << "mkdtemp";
      return;
    }
    dir_ = tmpl;
    // With this process's id: should it crash or be killed before
    // TearDown, the script's guard removes the cluster.
    auto url = Output(std::string(KVARTA_PG_CLUSTER) + " start " + dir_ + " " + std::to_string(getpid()));
    if (!url) {
      ADD_FAILURE() << "scripts/pg-cluster start не запустил кластер";
      return;
    }
    url_ = *url;
  }

  static inline std::once_flag started_;
  static inline std::string dir_;
  static inline std::string url_;
};

const auto* const kCluster = ::testing::AddGlobalTestEnvironment(new Cluster);

}  // namespace

const std::string& ClusterURL() { return Cluster::URL(); }

std::string FreshDatabase(const std::string& templateName) {
  static std::atomic<int> next{1};
  const std::string name = "t_" + std::to_string(next++);
  const std::string& url = ClusterURL();
  const std::string base = url.substr(0, url.rfind('/') + 1);
  // From the server's own database: a template must have no connections.
  Connection c = Connect(base + "postgres");
  Exec(c, "CREATE DATABASE " + name + (templateName.empty() ? "" : " TEMPLATE " + templateName));
  return base + name;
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
