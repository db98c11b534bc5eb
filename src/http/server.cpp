#include "http/server.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <limits>
#include <thread>

#include "util/format.h"
#include "util/log.h"

namespace http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

struct Server::State {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  Handler handler;
  ServerLimits limits;
  std::atomic<size_t> active{0};
  std::atomic<bool> stopping{false};
};

namespace {

// Streams the body of the request being parsed, straight from the socket.
class SocketBody : public BodyReader {
 public:
  SocketBody(tcp::socket& sock, beast::flat_buffer& buf, bhttp::request_parser<bhttp::buffer_body>& parser,
             bool expectContinue)
      : sock_(sock), buf_(buf), parser_(parser), expectContinue_(expectContinue) {}

  util::Result<size_t> read(char* out, size_t n) override {
    if (parser_.is_done() || n == 0) return size_t{0};
    if (expectContinue_) {
      expectContinue_ = false;
      static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
      beast::error_code ec;
      asio::write(sock_, asio::buffer(kContinue, sizeof kContinue - 1), ec);
      if (ec) return util::Error("http: " + ec.message());
    }
    while (!parser_.is_done()) {
      parser_.get().body().data = out;
      parser_.get().body().size = n;
      beast::error_code ec;
      bhttp::read_some(sock_, buf_, parser_, ec);
      if (ec == bhttp::error::need_buffer) ec = {};
      if (ec) return util::Error("http: чтение тела запроса: " + ec.message());
      size_t got = n - parser_.get().body().size;
      if (got > 0) return got;
    }
    return size_t{0};
  }

 private:
  tcp::socket& sock_;
  beast::flat_buffer& buf_;
  bhttp::request_parser<bhttp::buffer_body>& parser_;
  bool expectContinue_;
};

void setTimeouts(tcp::socket& sock, std::chrono::seconds idle) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(idle.count());
  ::setsockopt(sock.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(sock.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void sendPlain(tcp::socket& sock, int status, std::string_view text) {
  bhttp::response<bhttp::string_body> res{static_cast<bhttp::status>(status), 11};
  res.set(bhttp::field::content_type, "text/plain; charset=utf-8");
  res.set(bhttp::field::connection, "close");
  res.body() = std::string(text);
  res.prepare_payload();
  beast::error_code ec;
  bhttp::write(sock, res, ec);
}

// Serves requests on one connection until it closes, idles out or errs.
void serveConnection(tcp::socket sock, std::shared_ptr<Server::State> st) {
  setTimeouts(sock, st->limits.idleTimeout);
  beast::flat_buffer buf;
  std::string remote;
  {
    beast::error_code ec;
    auto ep = sock.remote_endpoint(ec);
    if (!ec) remote = ep.address().to_string() + ":" + std::to_string(ep.port());
  }
  for (;;) {
    bhttp::request_parser<bhttp::buffer_body> parser;
    parser.header_limit(static_cast<uint32_t>(st->limits.maxHeaderBytes));
    parser.body_limit(std::numeric_limits<uint64_t>::max());  // handlers cap bodies themselves
    beast::error_code ec;
    bhttp::read_header(sock, buf, parser, ec);
    if (ec == bhttp::error::header_limit) {
      sendPlain(sock, 431, "431 Request Header Fields Too Large");
      break;
    }
    if (ec) {
      if (ec != bhttp::error::end_of_stream && ec != asio::error::eof && ec != asio::error::connection_reset &&
          ec != asio::error::would_block && ec != asio::error::try_again)
        sendPlain(sock, 400, "400 Bad Request");
      break;
    }
    auto& hdr = parser.get();
    Request req;
    req.method = std::string(hdr.method_string());
    req.target = std::string(hdr.target());
    auto split = splitTarget(req.target);
    if (!split) {
      sendPlain(sock, 400, "400 Bad Request: invalid URL escape");
      break;
    }
    req.path = std::move(split->first);
    req.rawQuery = std::move(split->second);
    if (req.path.empty() || req.path[0] != '/') {
      sendPlain(sock, 400, "400 Bad Request");
      break;
    }
    for (const auto& f : hdr) req.headers.add(std::string(f.name_string()), std::string(f.value()));
    req.remoteAddr = remote;
    bool expectContinue = equalFold(req.headers.get("Expect"), "100-continue");
    req.body = std::make_unique<SocketBody>(sock, buf, parser, expectContinue);
    const bool keepAlive = parser.keep_alive();

    BufferedResponse out;
    st->handler(out, req);

    bhttp::response<bhttp::string_body> res{static_cast<bhttp::status>(out.status()), hdr.version()};
    for (const auto& [k, v] : out.headers().all()) res.insert(k, v);
    const int status = out.status();
    const bool bodyless = status == 204 || status == 304 || (status >= 100 && status < 200);
    if (!bodyless) {
      res.content_length(out.body().size());
      if (req.method != "HEAD") res.body() = out.body();
    }
    // An unread body would be taken for the next request: close instead.
    bool reuse = keepAlive && parser.is_done() && !st->stopping;
    res.keep_alive(reuse);
    bhttp::serializer<false, bhttp::string_body> sr{res};
    bhttp::write(sock, sr, ec);
    if (ec || !reuse) break;
  }
  beast::error_code ignored;
  sock.shutdown(tcp::socket::shutdown_both, ignored);
  sock.close(ignored);
}

}  // namespace

Server::Server(std::shared_ptr<State> state) : state_(std::move(state)) {}

Server::~Server() { stop(); }

util::Result<std::unique_ptr<Server>> Server::listen(std::string_view address, Handler handler, ServerLimits limits) {
  size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) return util::errorf("адрес %s: нет номера порта", address);
  std::string host(address.substr(0, colon));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  std::string portText(address.substr(colon + 1));
  unsigned long port = 0;
  try {
    size_t used = 0;
    port = std::stoul(portText, &used);
    if (used != portText.size() || port > 65535) throw std::out_of_range("port");
  } catch (const std::exception&) {
    return util::errorf("адрес %s: неверный номер порта %q", address, portText);
  }

  auto st = std::make_shared<State>();
  st->handler = std::move(handler);
  st->limits = limits;
  beast::error_code ec;
  tcp::endpoint ep;
  if (host.empty()) {
    // All interfaces: IPv6 with IPv4 mapped in where the system has IPv6.
    ep = tcp::endpoint(tcp::v6(), static_cast<uint16_t>(port));
  } else {
    auto addr = asio::ip::make_address(host, ec);
    if (ec) return util::errorf("адрес %s: %v", address, ec.message());
    ep = tcp::endpoint(addr, static_cast<uint16_t>(port));
  }
  auto open = [&](const tcp::endpoint& e) {
    ec = {};
    if (st->acceptor.is_open()) st->acceptor.close(ec);
    st->acceptor.open(e.protocol(), ec);
    if (ec) return;
    if (e.protocol() == tcp::v6()) st->acceptor.set_option(asio::ip::v6_only(false), ec);
    st->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    st->acceptor.bind(e, ec);
    if (ec) return;
    st->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  };
  open(ep);
  if (ec && host.empty() && (ec == asio::error::address_family_not_supported || ec == asio::error::invalid_argument))
    open(tcp::endpoint(tcp::v4(), static_cast<uint16_t>(port)));
  if (ec) return util::Error(ec.message());
  return std::unique_ptr<Server>(new Server(std::move(st)));
}

uint16_t Server::port() const {
  beast::error_code ec;
  return state_->acceptor.local_endpoint(ec).port();
}

util::Status Server::serve() {
  auto st = state_;
  while (!st->stopping) {
    tcp::socket sock(st->io);
    beast::error_code ec;
    st->acceptor.accept(sock, ec);
    if (st->stopping) break;
    if (ec) {
      if (ec == asio::error::connection_aborted || ec == asio::error::no_descriptors ||
          ec == asio::error::no_buffer_space || ec == asio::error::no_memory) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      return util::Error(ec.message());
    }
    if (st->active.load() >= st->limits.maxConnections) {
      sendPlain(sock, 503, "503 Service Unavailable: too many connections");
      continue;
    }
    ++st->active;
    try {
      std::thread([s = std::move(sock), st]() mutable {
        serveConnection(std::move(s), st);
        --st->active;
      }).detach();
    } catch (const std::system_error& e) {
      --st->active;
      util::logf("http: поток соединения не создан: %v", e.what());
    }
  }
  return {};
}

void Server::stop() {
  if (state_->stopping.exchange(true)) return;
  // Closing the socket under a blocked accept() does not wake it on Linux;
  // shutdown() does.
  ::shutdown(state_->acceptor.native_handle(), SHUT_RDWR);
}

}  // namespace http
