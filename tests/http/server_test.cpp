// Socket-level smoke tests of the transport: a real listener on loopback.
#include "http/server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include "http/body.h"

namespace {

// A client socket from `source` (any 127/8 address is loopback) to the
// server; reads wait at most 5 s.
int ConnectFrom(uint16_t port, const char* source = "127.0.0.1") {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &from.sin_addr);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

// Sends all of data; false when the connection failed on the way.
bool SendAll(int fd, std::string_view data) {
  size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Reads until the server closes or `expect` has arrived. `closed` tells
// whether the end was a close (not the 5 s read timeout).
std::string ReadAnswer(int fd, const std::string& expect = "", bool* closed = nullptr) {
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      if (closed != nullptr) *closed = n == 0 || errno == ECONNRESET;
      break;
    }
    out.append(buf, static_cast<size_t>(n));
    if (!expect.empty() && out.find(expect) != std::string::npos) break;
  }
  return out;
}

class Loopback : public ::testing::Test {
 protected:
  void Start(http::Handler handler, http::ServerLimits limits = {}) {
    auto s = http::Server::Listen("127.0.0.1:0", std::move(handler), limits);
    ASSERT_TRUE(s.ok()) << s.error().message();
    server = std::move(*s);
    thread = std::thread([this] { (void)server->Serve(); });
  }
  void SetUp() override {
    Start([](http::ResponseWriter& w, http::Request& r) {
      if (r.Path == "/echo") {
        auto body = http::ReadBody(r, 1000);
        if (!body) {
          w.WriteHeader(400);
          w.Write(body.error().message());
          return;
        }
        w.Header().Set("Content-Type", "text/plain");
        w.Write(r.Method + " " + r.Path + " " + r.Query("q") + " " + *body);
        return;
      }
      w.WriteHeader(204);
    });
  }
  void TearDown() override {
    server->Stop();
    thread.join();
  }

  // Sends raw bytes on a new connection and reads until the server closes it
  // or `expect` has arrived.
  std::string Exchange(const std::string& request, const std::string& expect = "") {
    int fd = ConnectFrom(server->Port());
    SendAll(fd, request);  // the server may close early on an over-size body
    std::string out = ReadAnswer(fd, expect);
    ::close(fd);
    return out;
  }

  std::unique_ptr<http::Server> server;
  std::thread thread;
};

TEST_F(Loopback, ServesKeepAliveRequestsOnOneConnection) {
  std::string two =
      "POST /echo?q=%D0%96 HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"
      "GET /other HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  std::string out = Exchange(two);
  EXPECT_NE(out.find("HTTP/1.1 200 OK"), std::string::npos) << out;
  EXPECT_NE(out.find("POST /echo Ж hello"), std::string::npos) << out;
  EXPECT_NE(out.find("HTTP/1.1 204 No Content"), std::string::npos) << out;
}

TEST_F(Loopback, HeadAnswersTheLengthOfTheGetWithoutItsBody) {
  // The handler writes its body for HEAD as for GET ("HEAD /echo  ", 12
  // bytes); the length is sent, the body is not, and the next request on
  // the connection is still read correctly.
  std::string out = Exchange(
      "HEAD /echo HTTP/1.1\r\nHost: x\r\n\r\n"
      "GET /other HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_NE(out.find("Content-Length: 12\r\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("HEAD /echo"), std::string::npos) << out;
  EXPECT_NE(out.find("HTTP/1.1 204 No Content"), std::string::npos) << out;
}

TEST_F(Loopback, OverCapBodyIsRefusedAndTheConnectionClosed) {
  std::string req = "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n" + std::string(100000, 'a');
  std::string out = Exchange(req);
  EXPECT_NE(out.find("HTTP/1.1 400"), std::string::npos) << out.substr(0, 200);
  EXPECT_NE(out.find("Connection: close"), std::string::npos);
}

TEST_F(Loopback, ExpectContinueIsAnswered) {
  std::string out = Exchange(
      "POST /echo HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  EXPECT_NE(out.find("HTTP/1.1 100 Continue"), std::string::npos) << out;
  EXPECT_NE(out.find("POST /echo  ok"), std::string::npos) << out;
}

TEST_F(Loopback, OversizeHeaderIsRefused) {
  std::string out = Exchange("GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(70000, 'b') + "\r\n\r\n");
  EXPECT_NE(out.find("HTTP/1.1 431"), std::string::npos) << out.substr(0, 100);
}

TEST_F(Loopback, AnAnswerToAnUnreadBodyIsReadBeforeTheClose) {
  // The handler answers 204 without reading the 16 MB body. A client that
  // sends it all before reading must neither be reset while sending nor
  // lose the answer.
  int fd = ConnectFrom(server->Port());
  std::string body(16 << 20, 'x');
  bool sent = SendAll(
      fd, "POST /other HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  std::string out = ReadAnswer(fd);
  ::close(fd);
  EXPECT_TRUE(sent);
  EXPECT_NE(out.find("HTTP/1.1 204 No Content"), std::string::npos) << out;
}

class Failing : public Loopback {
 protected:
  void SetUp() override {
    Start([](http::ResponseWriter& w, http::Request& r) {
      if (r.Path == "/ok") {
        w.WriteHeader(204);
      } else if (r.Path == "/std") {
        throw std::runtime_error("сбой");
      } else if (r.Path == "/alloc") {
        throw std::bad_alloc();
      } else if (r.Path == "/other") {
        throw 42;
      } else if (r.Path == "/partial") {
        w.Header().Set("Content-Type", "text/csv");
        w.WriteHeader(200);
        w.Write("half written;");
        throw std::runtime_error("сбой");
      } else if (r.Path == "/crlf") {
        w.Header().Set("Location", "/a\r\nSet-Cookie: x=1");
        w.WriteHeader(301);
      } else if (r.Path == "/long") {
        w.Header().Set("X-Long", std::string(70000, 'v'));
        w.Write("long");
      }
    });
  }
};

TEST_F(Failing, ThrowsAndUnsendableAnswersBecome500AndTheConnectionGoesOn) {
  for (const char* path : {"/std", "/alloc", "/other", "/partial", "/crlf", "/long"}) {
    ::testing::internal::CaptureStderr();
    std::string out = Exchange(std::string("GET ") + path +
                               " HTTP/1.1\r\nHost: x\r\n\r\n"
                               "GET /ok HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(out.starts_with("HTTP/1.1 500 Internal Server Error\r\n")) << path << "\n" << out;
    EXPECT_NE(out.find("Content-Type: application/json; charset=utf-8\r\n"), std::string::npos) << path;
    EXPECT_NE(out.find("\r\n\r\n{\"error\":\"внутренняя ошибка сервера\"}HTTP/1.1 204"), std::string::npos)
        << path << "\n"
        << out;
    for (const char* leak : {"half written", "Set-Cookie", "text/csv", "vvvv"})
      EXPECT_EQ(out.find(leak), std::string::npos) << path << " " << leak;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << path << "\n" << log;
    EXPECT_NE(log.find(std::string("GET \"") + path + "\": "), std::string::npos) << log;
  }
  ::testing::internal::CaptureStderr();
  Exchange("GET /std HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("http: обработчик GET \"/std\": сбой"), std::string::npos);
}

class Limited : public Loopback {
 protected:
  void SetUp() override {
    http::ServerLimits limits;
    limits.MaxConnections = 3;
    limits.MaxPerAddress = 2;
    limits.HeadTimeout = std::chrono::milliseconds(1500);
    limits.StallTimeout = std::chrono::milliseconds(1500);
    Start(
        [](http::ResponseWriter& w, http::Request& r) {
          if (r.Path == "/echo") {
            auto body = http::ReadBody(r, 1000);
            w.WriteHeader(body ? 200 : 400);
            return;
          }
          w.WriteHeader(204);
        },
        limits);
  }
  std::string Get(const char* source) {
    int fd = ConnectFrom(server->Port(), source);
    SendAll(fd, "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string out = ReadAnswer(fd);
    ::close(fd);
    return out;
  }
};

// Connections refused at once are never counted, so these sequences do
// not depend on when a served connection's thread ends.
TEST_F(Limited, OneAddressCannotTakeEveryConnection) {
  // Two idle connections fill 127.0.0.1's share; another device is served.
  int a = ConnectFrom(server->Port(), "127.0.0.1");
  int b = ConnectFrom(server->Port(), "127.0.0.1");
  std::string refused = Get("127.0.0.1");
  EXPECT_TRUE(refused.starts_with("HTTP/1.1 503 Service Unavailable\r\n")) << refused;
  EXPECT_TRUE(refused.ends_with("too many connections from this address")) << refused;
  EXPECT_TRUE(Get("127.0.0.2").starts_with("HTTP/1.1 204"));
  for (int fd : {a, b}) ::close(fd);
}

TEST_F(Limited, NoConnectionPastTheTotal) {
  int a = ConnectFrom(server->Port(), "127.0.0.1");
  int b = ConnectFrom(server->Port(), "127.0.0.1");
  int c = ConnectFrom(server->Port(), "127.0.0.2");
  std::string full = Get("127.0.0.3");
  EXPECT_TRUE(full.starts_with("HTTP/1.1 503 Service Unavailable\r\n")) << full;
  EXPECT_TRUE(full.ends_with("too many connections")) << full;
  for (int fd : {a, b, c}) ::close(fd);
}

TEST_F(Limited, TricklingHeadIsCutAtTheDeadline) {
  // A byte every 100 ms restarts no timer: the head has 1.5 s in all.
  int fd = ConnectFrom(server->Port());
  SendAll(fd, "GET / HTTP/1.1\r\nX-Slow: ");
  bool answered = false;
  for (int i = 0; i < 50 && !answered; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!SendAll(fd, "a")) break;
    char c;
    answered = ::recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK) >= 0;
  }
  std::string out = ReadAnswer(fd);
  ::close(fd);
  EXPECT_TRUE(out.starts_with("HTTP/1.1 408 Request Timeout\r\n")) << out;
}

TEST_F(Limited, IdleConnectionsAndStalledBodiesEnd) {
  int idle = ConnectFrom(server->Port());
  bool closed = false;
  EXPECT_EQ(ReadAnswer(idle, "", &closed), "");  // closed quietly, no 408
  EXPECT_TRUE(closed);
  ::close(idle);

  int fd = ConnectFrom(server->Port());
  SendAll(fd, "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nabc");
  std::string out = ReadAnswer(fd, "", &closed);
  ::close(fd);
  EXPECT_TRUE(out.starts_with("HTTP/1.1 400")) << out;
  EXPECT_TRUE(closed);
}

TEST(ServerShutdown, WaitsForRequestsInFlightAndClosesIdleConnections) {
  std::mutex mu;
  std::condition_variable cv;
  bool entered = false, release = false;
  auto s = http::Server::Listen("127.0.0.1:0", [&](http::ResponseWriter& w, http::Request&) {
    std::unique_lock lock(mu);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
    w.Write("done");
  });
  ASSERT_TRUE(s.ok());
  std::unique_ptr<http::Server> server = std::move(*s);
  std::thread serving([&] { (void)server->Serve(); });

  int idle = ConnectFrom(server->Port());
  int busy = ConnectFrom(server->Port());
  SendAll(busy, "GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return entered; }));
  }
  std::atomic<bool> returned{false};
  size_t left = 99;
  std::thread stopping([&] {
    left = server->Shutdown(std::chrono::seconds(5));
    returned = true;
  });
  serving.join();  // no longer accepting
  bool closed = false;
  EXPECT_EQ(ReadAnswer(idle, "", &closed), "");
  EXPECT_TRUE(closed);  // the idle connection did not wait for the busy one
  EXPECT_FALSE(returned);
  {
    std::lock_guard lock(mu);
    release = true;
    cv.notify_all();
  }
  std::string out = ReadAnswer(busy);
  ::close(busy);
  stopping.join();
  EXPECT_EQ(left, 0u);
  EXPECT_TRUE(out.starts_with("HTTP/1.1 200 OK\r\n")) << out;
  EXPECT_NE(out.find("Connection: close"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("done")) << out;
  ::close(idle);
}

TEST(Server, BusyPortFailsToListen) {
  auto first = http::Server::Listen("127.0.0.1:0", [](http::ResponseWriter&, http::Request&) {});
  ASSERT_TRUE(first.ok());
  auto second = http::Server::Listen("127.0.0.1:" + std::to_string((*first)->Port()),
                                     [](http::ResponseWriter&, http::Request&) {});
  EXPECT_FALSE(second.ok());
  EXPECT_FALSE(http::Server::Listen(":notaport", [](http::ResponseWriter&, http::Request&) {}).ok());
}

}  // namespace

// A file body goes out as it is read, with its length; the owner hears how
// the transfer ended, also when the client went away.
TEST(FileBodyTransfer, StreamsTheFileAndReportsTheOutcome) {
  char tmpl[] = "/tmp/kvarta-file-body-XXXXXX";
  const int fd = ::mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  const std::string content(48 * 1024 * 1024 + 7, 'z');  // more than the socket buffers hold
  ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(fd);
  const std::string path = tmpl;

  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> outcomes;
  auto s = http::Server::Listen("127.0.0.1:0", [&](http::ResponseWriter& w, http::Request&) {
    w.Header().Set("Content-Type", "application/octet-stream");
    w.SendFile(http::FileBody(path, content.size(), [&](const util::Status& st) {
      std::lock_guard lock(mu);
      outcomes.push_back(st ? "ok" : "error");
      cv.notify_all();
    }));
  });
  ASSERT_TRUE(s.ok()) << s.error().message();
  std::thread serving([&] { (void)(*s)->Serve(); });

  int c = ConnectFrom((*s)->Port());
  SendAll(c, "GET /f HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  std::string out = ReadAnswer(c, "");
  ::close(c);
  EXPECT_NE(out.find("Content-Length: " + std::to_string(content.size()) + "\r\n"), std::string::npos);
  EXPECT_TRUE(out.ends_with("\r\n\r\n" + content));

  // A client that leaves after the head: the transfer ends in an error.
  c = ConnectFrom((*s)->Port());
  SendAll(c, "GET /f HTTP/1.1\r\nHost: x\r\n\r\n");
  ReadAnswer(c, "\r\n\r\n");
  ::close(c);
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return outcomes.size() == 2; }));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"ok", "error"}));
  }
  (*s)->Stop();
  serving.join();
  ::unlink(tmpl);
}
