// The HTTP transport: a listener that serves every connection on a thread of
// its own with the shared handler.
//
// Requests are read header first; the body is handed to the handler as a
// stream (Request::body), so nothing past the handler's own cap is buffered.
// The handler's answer is buffered (BufferedResponse) and sent when it
// returns.
//
// Bounds (ServerLimits): open connections in all and per client address (IP
// without port; over either limit a new connection gets a plain 503 and is
// closed), header size (431), the time a request head may take (408 when
// part of a head arrived, a quiet close when nothing did), and the time any
// read or write may wait for the peer. A trickling client cannot stretch
// the head deadline: every read waits only for what is left of it.
//
// No exception ends a connection thread or the process: one thrown by the
// handler (std::bad_alloc included) discards whatever the handler wrote and
// is answered 500 with the standard JSON error body, with one log line; an
// answer the transport cannot send as written (a header field with CR, LF
// or NUL, or one too long) is answered the same way; any other exception
// closes the connection with a log line.
//
// Closing is graceful: after the last answer the server stops sending,
// then reads and discards what the peer still sends until it closes or
// lingerTimeout passes, so an unread body does not reset the connection
// before the answer is read. A body left unread by the handler closes the
// connection after the answer.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "http/message.h"
#include "util/error.h"

namespace http {

struct ServerLimits {
  // Open connections in all, and from one client address (loopback counts
  // as one address like any other).
  size_t MaxConnections = 512;
  size_t MaxPerAddress = 32;
  // Request line plus header fields.
  size_t MaxHeaderBytes = 64 * 1024;
  // From the start of the wait for a request (connection start or end of
  // the previous answer) until its head has arrived whole: the keep-alive
  // idle time and the head's own time together.
  std::chrono::milliseconds HeadTimeout{30'000};
  // How long one read of a body or one write of an answer may wait for the
  // peer to make progress.
  std::chrono::milliseconds StallTimeout{60'000};
  // Reading and discarding after the last answer, before the close.
  std::chrono::milliseconds LingerTimeout{2'000};
};

class Server {
 public:
  // Opens the listening socket. address is ":PORT" (all interfaces) or
  // "HOST:PORT"; port 0 picks a free port. Fails when the port cannot be opened.
  static util::Result<std::unique_ptr<Server>> Listen(std::string_view address, Handler handler,
                                                      ServerLimits limits = {});
  // shutdown(10 s): the handler's captures must outlive a connection
  // still running when even that passes.
  ~Server();

  // The port actually bound.
  uint16_t Port() const;
  // Accepts and serves until stop(); an accept failure other than stop()
  // ends it with the error.
  util::Status Serve();
  // Stops accepting; serve() returns. Safe from any thread or a signal
  // watcher; connections already open are left to shutdown().
  void Stop();
  // stop(), then closes at once every connection waiting for a request
  // (idle keep-alive ones, or ones whose head is still arriving) and waits
  // until the connections inside a request have answered and closed, at
  // most `bound`. Returns how many connections were still open when it
  // returned (0: all ended). Call it before freeing what the handler uses
  // (the store); not from a handler.
  size_t Shutdown(std::chrono::milliseconds bound);

  struct State;

 private:
  explicit Server(std::shared_ptr<State> state);
  // Shared with every connection thread: the last one out frees it.
  std::shared_ptr<State> state_;
};

}  // namespace http
