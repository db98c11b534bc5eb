#include "http/server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "http/texts.h"
#include "util/format.h"
#include "util/log.h"

namespace http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Where a connection is in its exchange; shutdown() closes at once only the
// ones waiting for a request.
enum class Phase { Waiting, InRequest, Closing };

struct Conn {
  int Fd;
  std::string Address;  // the client's IP: the per-address count's key
  Phase Stage = Phase::Waiting;
};

}  // namespace

struct Server::State {
  asio::io_context Io;
  tcp::acceptor Acceptor{Io};
  Handler OnRequest;
  ServerLimits Limits;
  // Set once by stop(). Read anywhere; a connection checks it under mu
  // before it starts to wait for a request or to serve one, so shutdown()
  // (which takes mu) misses no idle connection.
  std::atomic<bool> Stopping{false};

  std::mutex Mu;
  // Every open connection; its fd stays open while it is listed, so
  // shutdown() may shut it down. Guarded by mu.
  std::list<Conn> Conns;
  // Open connections per client address. Guarded by mu.
  std::map<std::string, size_t, std::less<>> PerAddress;
  // Signalled (under mu) when a connection leaves `conns`.
  std::condition_variable Ended;
};

namespace {

using ConnIt = std::list<Conn>::iterator;

// Waits until fd is ready for `events`, at most `wait`. >0 ready, 0 timed
// out, <0 failed (errno).
int PollFor(int fd, short events, Clock::duration wait) {
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  if (ms < 0) ms = 0;
  if (ms > std::numeric_limits<int>::max()) ms = std::numeric_limits<int>::max();
  pollfd p{fd, events, 0};
  int r;
  do r = ::poll(&p, 1, static_cast<int>(ms));
  while (r < 0 && errno == EINTR);
  return r;
}

beast::error_code LastError() { return beast::error_code(errno, boost::system::system_category()); }

// The connection's socket as Beast reads and writes it. Every wait for the
// peer lasts at most the stall timeout and, while a deadline is set, no
// longer than the deadline: a peer that trickles bytes cannot extend it.
// (Asio's own blocking calls wait with no bound whatever SO_RCVTIMEO says,
// so the waiting is done here with poll.)
class TimedStream {
 public:
  using executor_type = tcp::socket::executor_type;

  TimedStream(tcp::socket& sock, Clock::duration stall) : sock_(sock), fd_(sock.native_handle()), stall_(stall) {}
  executor_type get_executor() { return sock_.get_executor(); }
  void SetDeadline(std::optional<Clock::time_point> d) { deadline_ = d; }

  template <class MutableBuffers>
  size_t read_some(const MutableBuffers& buffers, beast::error_code& ec) {
    asio::mutable_buffer b;
    for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers); ++it)
      if (asio::mutable_buffer(*it).size() > 0) {
        b = *it;
        break;
      }
    ec = {};
    if (b.size() == 0) return 0;
    for (;;) {
      if (!Wait(POLLIN, ec)) return 0;
      ssize_t n = ::recv(fd_, b.data(), b.size(), MSG_DONTWAIT);
      if (n > 0) return static_cast<size_t>(n);
      if (n == 0) {
        ec = asio::error::eof;
        return 0;
      }
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        ec = LastError();
        return 0;
      }
    }
  }
  template <class MutableBuffers>
  size_t read_some(const MutableBuffers& buffers) {
    beast::error_code ec;
    size_t n = read_some(buffers, ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }

  template <class ConstBuffers>
  size_t write_some(const ConstBuffers& buffers, beast::error_code& ec) {
    iovec iov[16];
    size_t count = 0;
    for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers) && count < 16; ++it) {
      asio::const_buffer b(*it);
      if (b.size() > 0) iov[count++] = {const_cast<void*>(b.data()), b.size()};
    }
    ec = {};
    if (count == 0) return 0;
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = count;
    for (;;) {
      if (!Wait(POLLOUT, ec)) return 0;
      ssize_t n = ::sendmsg(fd_, &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        ec = LastError();
        return 0;
      }
    }
  }
  template <class ConstBuffers>
  size_t write_some(const ConstBuffers& buffers) {
    beast::error_code ec;
    size_t n = write_some(buffers, ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }

 private:
  bool Wait(short events, beast::error_code& ec) {
    Clock::duration limit = stall_;
    if (deadline_) {
      Clock::duration left = *deadline_ - Clock::now();
      if (left <= Clock::duration::zero()) {
        ec = asio::error::timed_out;
        return false;
      }
      limit = std::min(limit, left);
    }
    int r = PollFor(fd_, events, limit);
    if (r == 0) ec = asio::error::timed_out;
    if (r < 0) ec = LastError();
    return r > 0;
  }

  tcp::socket& sock_;
  int fd_;
  Clock::duration stall_;
  std::optional<Clock::time_point> deadline_;
};

// Streams the body of the request being parsed, straight from the socket.
class SocketBody : public BodyReader {
 public:
  SocketBody(TimedStream& io, beast::flat_buffer& buf, bhttp::request_parser<bhttp::buffer_body>& parser,
             bool expectContinue)
      : io_(io), buf_(buf), parser_(parser), expectContinue_(expectContinue) {}

  util::Result<size_t> Read(char* out, size_t n) override {
    if (parser_.is_done() || n == 0) return size_t{0};
    if (expectContinue_) {
      expectContinue_ = false;
      static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
      beast::error_code ec;
      asio::write(io_, asio::buffer(kContinue, sizeof kContinue - 1), ec);
      if (ec) return util::Error("http: " + ec.message());
    }
    while (!parser_.is_done()) {
      parser_.get().body().data = out;
      parser_.get().body().size = n;
      beast::error_code ec;
      bhttp::read_some(io_, buf_, parser_, ec);
      if (ec == bhttp::error::need_buffer) ec = {};
      if (ec) return util::Error("http: чтение тела запроса: " + ec.message());
      size_t got = n - parser_.get().body().size;
      if (got > 0) return got;
    }
    return size_t{0};
  }

 private:
  TimedStream& io_;
  beast::flat_buffer& buf_;
  bhttp::request_parser<bhttp::buffer_body>& parser_;
  bool expectContinue_;
};

// A whole plain-text answer that closes the connection, as raw bytes (also
// sent from the accept loop, where nothing may block).
std::string PlainAnswer(int status, std::string_view text) {
  return util::Format(
      "HTTP/1.1 %d %s\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\n"
      "Content-Length: %d\r\n\r\n%s",
      status, StatusText(status), text.size(), text);
}

void SendPlain(TimedStream& io, int status, std::string_view text) {
  std::string raw = PlainAnswer(status, text);
  beast::error_code ec;
  asio::write(io, asio::buffer(raw), ec);
}

// Reads and throws away whatever has already arrived, without waiting.
void DiscardArrived(int fd) {
  char scratch[16 * 1024];
  for (int i = 0; i < 64; ++i)
    if (::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) <= 0) return;
}

// Refuses a connection from the accept loop: a short 503 that never blocks,
// then a close that does not reset what already arrived.
void Refuse(tcp::socket& sock, std::string_view text) {
  int fd = sock.native_handle();
  std::string raw = PlainAnswer(503, text);
  (void)::send(fd, raw.data(), raw.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);
  DiscardArrived(fd);
  beast::error_code ignored;
  sock.close(ignored);
}

// Stops sending, then reads and discards until the peer closes or the
// bound passes: closing with unread data would send a reset that can
// destroy the answer before the peer has read it.
void LingerClose(int fd, Clock::duration bound) {
  ::shutdown(fd, SHUT_WR);
  const Clock::time_point until = Clock::now() + bound;
  char scratch[64 * 1024];
  for (;;) {
    Clock::duration left = until - Clock::now();
    if (left <= Clock::duration::zero() || PollFor(fd, POLLIN, left) <= 0) return;
    ssize_t n = ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return;
  }
}

// The client's IP as one text per device: an IPv4 address that reached an
// IPv6 socket counts as itself.
std::string AddressKey(const tcp::endpoint& ep) {
  asio::ip::address a = ep.address();
  if (a.is_v6() && a.to_v6().is_v4_mapped()) a = asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
  return a.to_string();
}

// Moves the connection to a phase; a new request (InRequest) does not begin
// once the server is stopping.
bool SetPhase(Server::State& st, ConnIt self, Phase phase) {
  std::lock_guard lock(st.Mu);
  if (st.Stopping && phase != Phase::Closing) return false;
  self->Stage = phase;
  return true;
}

BufferedResponse InternalError() {
  BufferedResponse out;
  out.Header().Set("Content-Type", std::string(kJSONType));
  out.WriteHeader(500);
  out.Write(kInternalErrorBody);
  return out;
}

// Logs a failure without letting the logging itself throw.
template <typename... A>
void LogSafely(std::string_view fmt, const A&... a) noexcept {
  try {
    util::Logf(fmt, a...);
  } catch (...) {
  }
}

// Runs the handler; an exception discards what it wrote and becomes a 500.
BufferedResponse RunHandler(const Handler& handler, Request& req) {
  std::string failure;
  try {
    BufferedResponse out;
    handler(out, req);
    return out;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "исключение неизвестного типа";
  }
  LogSafely("http: обработчик %s %q: %v", req.Method, req.Path, failure);
  return InternalError();
}

// Header fields the wire can carry as written: a name of token characters,
// a value without CR, LF or NUL.
bool ValidField(std::string_view name, std::string_view value) {
  static const std::string_view kTokenExtra = "!#$%&'*+-.^_`|~";
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && kTokenExtra.find(static_cast<char>(c)) == std::string_view::npos) return false;
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

using Answer = bhttp::response<bhttp::string_body>;

// The handler's answer as Beast sends it; nullopt when a header field
// cannot be sent as written. May throw (a field too long for Beast, memory).
std::optional<Answer> ToAnswer(BufferedResponse& out, bool head, unsigned version) {
  Answer res{static_cast<bhttp::status>(out.Status()), version};
  for (const auto& [k, v] : out.HeaderFields().All()) {
    if (!ValidField(k, v)) return std::nullopt;
    res.insert(k, v);
  }
  const int status = out.Status();
  const bool bodyless = status == 204 || status == 304 || (status >= 100 && status < 200);
  if (!bodyless) {
    res.content_length(out.Body().size());
    if (!head) res.body() = out.TakeBody();
  }
  return res;
}

// Sends the file's bytes in pieces as they are read; exactly `size` bytes,
// or an error.
beast::error_code SendFileBody(TimedStream& io, const FileBody& file) {
  std::ifstream in(file.Path(), std::ios::binary);
  if (!in) return beast::error_code(errno ? errno : EIO, beast::system_category());
  std::vector<char> chunk(256 * 1024);
  uint64_t left = file.Size();
  beast::error_code ec;
  while (left > 0) {
    const auto want = static_cast<std::streamsize>(std::min<uint64_t>(left, chunk.size()));
    in.read(chunk.data(), want);
    if (in.gcount() != want) return beast::error_code(EIO, beast::system_category());
    asio::write(io, asio::buffer(chunk.data(), static_cast<size_t>(want)), ec);
    if (ec) return ec;
    left -= static_cast<uint64_t>(want);
  }
  return ec;
}

// Sends the answer; one that cannot be sent as written is replaced by a
// 500 (logged). Fails when the peer cannot be written to.
beast::error_code WriteAnswer(TimedStream& io, BufferedResponse out, const Request& req, unsigned version, bool reuse) {
  std::optional<FileBody> file = out.TakeFile();
  std::optional<Answer> res;
  std::string failure = "недопустимое поле заголовка";
  try {
    res = ToAnswer(out, req.Method == "HEAD", version);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!res) {
    LogSafely("http: ответ на %s %q: %v", req.Method, req.Path, failure);
    BufferedResponse fallback = InternalError();
    res = ToAnswer(fallback, req.Method == "HEAD", version);
  }
  res->keep_alive(reuse);
  beast::error_code ec;
  if (file) {
    res->content_length(file->Size());
    bhttp::response_serializer<bhttp::string_body> head{*res};
    bhttp::write_header(io, head, ec);
    if (!ec && req.Method != "HEAD") ec = SendFileBody(io, *file);
    file->Finish(ec ? util::Status(util::Error(ec.message())) : util::Status());
    return ec;
  }
  bhttp::serializer<false, bhttp::string_body> sr{*res};
  bhttp::write(io, sr, ec);
  return ec;
}

// How a connection's exchange ended: Answered wants a graceful close (the
// peer may still be sending); Quiet closes at once.
enum class Ending { Quiet, Answered };

// Serves requests on one connection until it closes, times out or errs.
Ending ServeConnection(tcp::socket& sock, Server::State& st, ConnIt self, const std::string& remote) {
  TimedStream io(sock, st.Limits.StallTimeout);
  beast::flat_buffer buf;
  for (;;) {
    if (!SetPhase(st, self, Phase::Waiting)) return Ending::Quiet;
    bhttp::request_parser<bhttp::buffer_body> parser;
    parser.header_limit(static_cast<uint32_t>(st.Limits.MaxHeaderBytes));
    parser.body_limit(std::numeric_limits<uint64_t>::max());  // handlers cap bodies themselves
    beast::error_code ec;
    io.SetDeadline(Clock::now() + st.Limits.HeadTimeout);
    bhttp::read_header(io, buf, parser, ec);
    io.SetDeadline(std::nullopt);
    if (ec && st.Stopping) return Ending::Quiet;  // shut down while waiting
    if (ec == bhttp::error::header_limit) {
      SendPlain(io, 431, "431 Request Header Fields Too Large");
      return Ending::Answered;
    }
    if (ec == asio::error::timed_out) {
      if (buf.size() == 0) return Ending::Quiet;  // an idle keep-alive connection
      SendPlain(io, 408, "408 Request Timeout");
      return Ending::Answered;
    }
    if (ec) {
      if (ec != bhttp::error::end_of_stream && ec != asio::error::eof && ec != asio::error::connection_reset) {
        SendPlain(io, 400, "400 Bad Request");
        return Ending::Answered;
      }
      return Ending::Quiet;
    }
    if (!SetPhase(st, self, Phase::InRequest)) return Ending::Quiet;

    auto& hdr = parser.get();
    Request req;
    req.Method = std::string(hdr.method_string());
    req.Target = std::string(hdr.target());
    auto split = SplitTarget(req.Target);
    if (!split) {
      SendPlain(io, 400, "400 Bad Request: invalid URL escape");
      return Ending::Answered;
    }
    req.Path = std::move(split->first);
    req.RawQuery = std::move(split->second);
    if (req.Path.empty() || req.Path[0] != '/') {
      SendPlain(io, 400, "400 Bad Request");
      return Ending::Answered;
    }
    for (const auto& f : hdr) req.HeaderFields.Add(std::string(f.name_string()), std::string(f.value()));
    req.RemoteAddr = remote;
    bool expectContinue = EqualFold(req.HeaderFields.Get("Expect"), "100-continue");
    req.Body = std::make_unique<SocketBody>(io, buf, parser, expectContinue);
    const bool keepAlive = parser.keep_alive();

    BufferedResponse out = RunHandler(st.OnRequest, req);
    // An unread body would be taken for the next request: close instead.
    const bool reuse = keepAlive && parser.is_done() && !st.Stopping;
    if (WriteAnswer(io, std::move(out), req, hdr.version(), reuse)) return Ending::Quiet;
    if (!reuse) return Ending::Answered;
  }
}

// The life of one connection thread: serve, close, leave the registry.
void RunConnection(std::shared_ptr<tcp::socket> owned, std::shared_ptr<Server::State> st, ConnIt self) {
  tcp::socket& sock = *owned;
  const int fd = sock.native_handle();
  Ending ending = Ending::Quiet;
  try {
    std::string remote;
    beast::error_code ec;
    auto ep = sock.remote_endpoint(ec);
    if (!ec) remote = ep.address().to_string() + ":" + std::to_string(ep.port());
    ending = ServeConnection(sock, *st, self, remote);
  } catch (const std::exception& e) {
    LogSafely("http: соединение %s: %v", self->Address, e.what());
  } catch (...) {
    LogSafely("http: соединение %s: %v", self->Address, "исключение неизвестного типа");
  }
  SetPhase(*st, self, Phase::Closing);
  if (ending == Ending::Answered) LingerClose(fd, st->Limits.LingerTimeout);
  {
    std::lock_guard lock(st->Mu);
    auto count = st->PerAddress.find(self->Address);
    if (count != st->PerAddress.end() && --count->second == 0) st->PerAddress.erase(count);
    st->Conns.erase(self);
    st->Ended.notify_all();
  }
  beast::error_code ignored;
  sock.close(ignored);
}

}  // namespace

Server::Server(std::shared_ptr<State> state) : state_(std::move(state)) {}

Server::~Server() { Shutdown(std::chrono::seconds(10)); }

util::Result<std::unique_ptr<Server>> Server::Listen(std::string_view address, Handler handler, ServerLimits limits) {
  size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) return util::Errorf("адрес %s: нет номера порта", address);
  std::string host(address.substr(0, colon));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  std::string portText(address.substr(colon + 1));
  unsigned long port = 0;
  try {
    size_t used = 0;
    port = std::stoul(portText, &used);
    if (used != portText.size() || port > 65535) throw std::out_of_range("port");
  } catch (const std::exception&) {
    return util::Errorf("адрес %s: неверный номер порта %q", address, portText);
  }

  auto st = std::make_shared<State>();
  st->OnRequest = std::move(handler);
  st->Limits = limits;
  beast::error_code ec;
  tcp::endpoint ep;
  if (host.empty()) {
    // All interfaces: IPv6 with IPv4 mapped in where the system has IPv6.
    ep = tcp::endpoint(tcp::v6(), static_cast<uint16_t>(port));
  } else {
    auto addr = asio::ip::make_address(host, ec);
    if (ec) return util::Errorf("адрес %s: %v", address, ec.message());
    ep = tcp::endpoint(addr, static_cast<uint16_t>(port));
  }
  auto open = [&](const tcp::endpoint& e) {
    ec = {};
    if (st->Acceptor.is_open()) st->Acceptor.close(ec);
    st->Acceptor.open(e.protocol(), ec);
    if (ec) return;
    if (e.protocol() == tcp::v6()) st->Acceptor.set_option(asio::ip::v6_only(false), ec);
    st->Acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    st->Acceptor.bind(e, ec);
    if (ec) return;
    st->Acceptor.listen(asio::socket_base::max_listen_connections, ec);
  };
  open(ep);
  if (ec && host.empty() && (ec == asio::error::address_family_not_supported || ec == asio::error::invalid_argument))
    open(tcp::endpoint(tcp::v4(), static_cast<uint16_t>(port)));
  if (ec) return util::Error(ec.message());
  return std::unique_ptr<Server>(new Server(std::move(st)));
}

uint16_t Server::Port() const {
  beast::error_code ec;
  return state_->Acceptor.local_endpoint(ec).port();
}

util::Status Server::Serve() {
  auto st = state_;
  while (!st->Stopping) {
    tcp::socket sock(st->Io);
    beast::error_code ec;
    st->Acceptor.accept(sock, ec);
    if (st->Stopping) break;
    if (ec) {
      if (ec == asio::error::connection_aborted || ec == asio::error::no_descriptors ||
          ec == asio::error::no_buffer_space || ec == asio::error::no_memory) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      return util::Error(ec.message());
    }
    try {
      auto ep = sock.remote_endpoint(ec);
      std::string key = ec ? std::string() : AddressKey(ep);
      std::string_view refusal;
      ConnIt self;
      {
        std::lock_guard lock(st->Mu);
        if (st->Stopping) break;
        size_t& fromHere = st->PerAddress[key];
        if (st->Conns.size() >= st->Limits.MaxConnections) {
          refusal = "503 Service Unavailable: too many connections";
        } else if (fromHere >= st->Limits.MaxPerAddress) {
          refusal = "503 Service Unavailable: too many connections from this address";
        } else {
          ++fromHere;
          self = st->Conns.insert(st->Conns.end(), Conn{sock.native_handle(), key});
        }
        if (fromHere == 0) st->PerAddress.erase(key);
      }
      if (!refusal.empty()) {
        Refuse(sock, refusal);
        continue;
      }
      // Held here too until the thread exists: if it cannot be made, the
      // socket must stay open while it is still listed.
      auto owned = std::make_shared<tcp::socket>(std::move(sock));
      try {
        std::thread(RunConnection, owned, st, self).detach();
      } catch (const std::system_error& e) {
        {
          std::lock_guard lock(st->Mu);
          if (--st->PerAddress[key] == 0) st->PerAddress.erase(key);
          st->Conns.erase(self);
          st->Ended.notify_all();
        }
        LogSafely("http: поток соединения не создан: %v", e.what());
      }
    } catch (const std::exception& e) {
      LogSafely("http: приём соединения: %v", e.what());
    }
  }
  return {};
}

void Server::Stop() {
  if (state_->Stopping.exchange(true)) return;
  // Closing the socket under a blocked accept() does not wake it on Linux;
  // shutdown() does.
  ::shutdown(state_->Acceptor.native_handle(), SHUT_RDWR);
}

size_t Server::Shutdown(std::chrono::milliseconds bound) {
  Stop();
  std::unique_lock lock(state_->Mu);
  // A connection leaves Waiting only under mu and, once stopping is set,
  // never enters it again: shutting these down here closes every idle one.
  for (const Conn& c : state_->Conns)
    if (c.Stage == Phase::Waiting) ::shutdown(c.Fd, SHUT_RDWR);
  state_->Ended.wait_for(lock, bound, [&] { return state_->Conns.empty(); });
  return state_->Conns.size();
}

}  // namespace http
