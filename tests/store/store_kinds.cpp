#include "store_kinds.h"

#ifdef KVARTA_POSTGRES

#include <stdio.h>
#include <stdlib.h>

#include <optional>

#include "store/pg/connection.h"

namespace store::testing {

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

// Stops the cluster once every test has run (only if one was started).
class ClusterEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { TestCluster::Get().Stop(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ClusterEnvironment);

// The URL of another database of the same cluster.
std::string WithDatabase(const std::string& url, const std::string& name) {
  return url.substr(0, url.rfind('/') + 1) + name;
}

}  // namespace

TestCluster& TestCluster::Get() {
  static TestCluster cluster;
  return cluster;
}

void TestCluster::Start() {
  // In /tmp, not $TMPDIR: the server's user (postgres when run as root)
  // must reach the folder.
  char tmpl[] = "/tmp/kvarta-pg-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) {
    ADD_FAILURE() << "mkdtemp";
    return;
  }
  dir_ = tmpl;
  auto url = Output(std::string(KVARTA_PG_CLUSTER) + " start " + dir_);
  if (!url) {
    ADD_FAILURE() << "scripts/pg-cluster start не запустил кластер";
    return;
  }
  url_ = *url;
}

void TestCluster::Stop() {
  if (dir_.empty()) return;
  if (!Output(std::string(KVARTA_PG_CLUSTER) + " stop " + dir_)) ADD_FAILURE() << "scripts/pg-cluster stop";
  dir_.clear();
}

std::string TestCluster::FreshDatabase() {
  if (url_.empty()) Start();
  if (url_.empty()) return "";
  if (!templateReady_) {
    // The cluster's first database, migrated by opening a store on it, is
    // the template of every test's database.
    auto s = Store::Open(url_);
    if (!s) {
      ADD_FAILURE() << s.error().message();
      return "";
    }
    (void)(*s)->Close();
    templateReady_ = true;
  }
  auto admin = pg::Connection::Open(WithDatabase(url_, "postgres"));
  if (!admin) {
    ADD_FAILURE() << admin.error().message();
    return "";
  }
  const std::string name = "t" + std::to_string(++next_);
  if (auto made = admin->ExecScript("CREATE DATABASE " + name + " TEMPLATE kvarta"); !made) {
    ADD_FAILURE() << made.error().message();
    return "";
  }
  return WithDatabase(url_, name);
}

}  // namespace store::testing

#endif
