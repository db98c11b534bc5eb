// Start-up of the real program: fatal failures end it with status 1 and
// their one log line; headless it serves until SIGTERM, then closes the
// database.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include "store/store.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int ExitCode = -1;
  std::string Log;
};

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kvarta-start-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Starts the program with the environment given; stderr to a file.
  pid_t Start(const std::vector<std::string>& env) {
    pid_t pid = fork();
    if (pid == 0) {
      std::string logPath = (dir / "log").string();
      std::FILE* f = std::fopen(logPath.c_str(), "w");
      dup2(fileno(f), STDERR_FILENO);
      std::vector<char*> envp;
      std::vector<std::string> all = env;
      all.push_back("HOME=" + dir.string());
      for (auto& e : all) envp.push_back(e.data());
      envp.push_back(nullptr);
      char bin[] = KVARTA_BINARY;
      char flag[] = "--headless";
      char* argv[] = {bin, flag, nullptr};
      execve(bin, argv, envp.data());
      _exit(127);
    }
    return pid;
  }

  Outcome Wait(pid_t pid) {
    Outcome r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(dir / "log");
    std::stringstream ss;
    ss << in.rdbuf();
    r.Log = ss.str();
    return r;
  }

  fs::path dir;
};

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// Sends one raw request and reads until the program closes; "" when it
// cannot connect.
std::string RoundTrip(int port, const std::string& req) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return "";
  }
  send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  std::string out;
  char buf[1024];
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fd);
  return out;
}

bool HealthAnswers(int port) {
  return RoundTrip(port, "GET /api/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
             .find("\"status\":\"ok\"") != std::string::npos;
}

TEST_F(Startup, MissingDatabaseFolderIsFatalAndNotCreated) {
  fs::path missing = dir / "nowhere" / "spc.db";
  Outcome r = Wait(Start({"SPC_DB=" + missing.string(), "PORT=" + std::to_string(FreePort())}));
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Log.find(" БД: "), std::string::npos) << r.Log;
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST_F(Startup, BusyPortIsFatalHeadless) {
  int port = FreePort();
  int holder = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  listen(holder, 1);
  Outcome r = Wait(Start({"SPC_DB=" + (dir / "spc.db").string(), "PORT=" + std::to_string(port)}));
  close(holder);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Log.find("LAN-порт :" + std::to_string(port) + " недоступен ("), std::string::npos) << r.Log;
  EXPECT_NE(r.Log.find(") — доступно только окно"), std::string::npos) << r.Log;
}

TEST_F(Startup, ConfigurationThatCannotBeInstalledIsFatal) {
  // A migrated database whose configuration table is gone cannot serve the
  // document.
  std::string db = (dir / "spc.db").string();
  {
    auto opened = store::Store::Open(db);
    ASSERT_TRUE(opened.ok()) << opened.error().message();
    ASSERT_TRUE((*opened)->Close().ok());
  }
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(h, "DROP TABLE config", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(h);
  Outcome r = Wait(Start({"SPC_DB=" + db, "PORT=" + std::to_string(FreePort())}));
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Log.find(" конфиг M-REF: "), std::string::npos) << r.Log;
}

TEST_F(Startup, ServesUntilSigtermThenClosesTheDatabase) {
  int port = FreePort();
  pid_t pid = Start({"SPC_DB=" + (dir / "spc.db").string(), "PORT=" + std::to_string(port)});
  bool up = false;
  for (int i = 0; i < 200 && !up; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    up = HealthAnswers(port);
  }
  EXPECT_TRUE(up);
  kill(pid, SIGTERM);
  Outcome r = Wait(pid);
  EXPECT_EQ(r.ExitCode, 0) << r.Log;
  EXPECT_TRUE(fs::exists(dir / "spc.db"));
  // A cleanly closed WAL database leaves no journal behind.
  EXPECT_FALSE(fs::exists(dir / "spc.db-wal"));
}

TEST_F(Startup, RefusesCrossSiteWritesAndFramingOfItsPages) {
  int port = FreePort();
  pid_t pid = Start({"SPC_DB=" + (dir / "spc.db").string(), "PORT=" + std::to_string(port)});
  bool up = false;
  for (int i = 0; i < 200 && !up; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    up = HealthAnswers(port);
  }
  EXPECT_TRUE(up);
  std::string host = "127.0.0.1:" + std::to_string(port);
  std::string foreign = RoundTrip(port, "POST /api/products HTTP/1.1\r\nHost: " + host +
                                            "\r\nOrigin: http://evil.example\r\nContent-Type: application/json\r\n"
                                            "Content-Length: 2\r\nConnection: close\r\n\r\n{}");
  EXPECT_TRUE(foreign.starts_with("HTTP/1.1 403 Forbidden\r\n")) << foreign;
  EXPECT_TRUE(foreign.ends_with("\r\n\r\n{\"error\":\"запрос с другого сайта отклонён\"}")) << foreign;
  std::string own = RoundTrip(port, "POST /api/products HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host +
                                        "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                                        "Connection: close\r\n\r\n{}");
  EXPECT_FALSE(own.starts_with("HTTP/1.1 403")) << own;
  std::string page = RoundTrip(port, "GET / HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
  EXPECT_NE(page.find("\r\nX-Frame-Options: DENY\r\n"), std::string::npos) << page.substr(0, 400);
  kill(pid, SIGTERM);
  EXPECT_EQ(Wait(pid).ExitCode, 0);
}

}  // namespace
