// Socket-level smoke tests of the transport: a real listener on loopback.
#include "http/server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "http/body.h"

namespace {

class Loopback : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = http::Server::listen("127.0.0.1:0", [](http::ResponseWriter& w, http::Request& r) {
      if (r.path == "/echo") {
        auto body = http::readBody(r, 1000);
        if (!body) {
          w.writeHeader(400);
          w.write(body.error().message());
          return;
        }
        w.header().set("Content-Type", "text/plain");
        w.write(r.method + " " + r.path + " " + r.query("q") + " " + *body);
        return;
      }
      w.writeHeader(204);
    });
    ASSERT_TRUE(s.ok()) << s.error().message();
    server = std::move(*s);
    thread = std::thread([this] { (void)server->serve(); });
  }
  void TearDown() override {
    server->stop();
    thread.join();
  }

  // Sends raw bytes on a new connection and reads until the server closes it
  // or `expect` has arrived.
  std::string exchange(const std::string& request, const std::string& expect = "") {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(server->port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    size_t sent = 0;
    while (sent < request.size()) {
      ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;  // the server may close early on an over-size body
      sent += static_cast<size_t>(n);
    }
    std::string out;
    char buf[4096];
    for (;;) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
      if (!expect.empty() && out.find(expect) != std::string::npos) break;
    }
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
  std::string out = exchange(two);
  EXPECT_NE(out.find("HTTP/1.1 200 OK"), std::string::npos) << out;
  EXPECT_NE(out.find("POST /echo Ж hello"), std::string::npos) << out;
  EXPECT_NE(out.find("HTTP/1.1 204 No Content"), std::string::npos) << out;
}

TEST_F(Loopback, HeadAnswersTheLengthOfTheGetWithoutItsBody) {
  // The handler writes its body for HEAD as for GET ("HEAD /echo  ", 12
  // bytes); the length is sent, the body is not, and the next request on
  // the connection is still read correctly.
  std::string out = exchange(
      "HEAD /echo HTTP/1.1\r\nHost: x\r\n\r\n"
      "GET /other HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_NE(out.find("Content-Length: 12\r\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("HEAD /echo"), std::string::npos) << out;
  EXPECT_NE(out.find("HTTP/1.1 204 No Content"), std::string::npos) << out;
}

TEST_F(Loopback, OverCapBodyIsRefusedAndTheConnectionClosed) {
  std::string req = "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n" + std::string(100000, 'a');
  std::string out = exchange(req);
  EXPECT_NE(out.find("HTTP/1.1 400"), std::string::npos) << out.substr(0, 200);
  EXPECT_NE(out.find("Connection: close"), std::string::npos);
}

TEST_F(Loopback, ExpectContinueIsAnswered) {
  std::string out = exchange(
      "POST /echo HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  EXPECT_NE(out.find("HTTP/1.1 100 Continue"), std::string::npos) << out;
  EXPECT_NE(out.find("POST /echo  ok"), std::string::npos) << out;
}

TEST_F(Loopback, OversizeHeaderIsRefused) {
  std::string out = exchange("GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(70000, 'b') + "\r\n\r\n");
  EXPECT_NE(out.find("HTTP/1.1 431"), std::string::npos) << out.substr(0, 100);
}

TEST(Server, BusyPortFailsToListen) {
  auto first = http::Server::listen("127.0.0.1:0", [](http::ResponseWriter&, http::Request&) {});
  ASSERT_TRUE(first.ok());
  auto second = http::Server::listen("127.0.0.1:" + std::to_string((*first)->port()),
                                     [](http::ResponseWriter&, http::Request&) {});
  EXPECT_FALSE(second.ok());
  EXPECT_FALSE(http::Server::listen(":notaport", [](http::ResponseWriter&, http::Request&) {}).ok());
}

}  // namespace
