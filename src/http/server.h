// The HTTP transport: a listener that serves every connection on a thread of
// its own with the shared handler.
//
// Requests are read header first; the body is handed to the handler as a
// stream (Request::body), so nothing past the handler's own cap is buffered.
// Bounded: connection count, header size and idle time. A body left unread
// by the handler closes the connection after the answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "http/message.h"
#include "util/error.h"

namespace http {

struct ServerLimits {
  size_t maxConnections = 512;
  size_t maxHeaderBytes = 64 * 1024;
  std::chrono::seconds idleTimeout{120};
};

class Server {
 public:
  // Opens the listening socket. address is ":PORT" (all interfaces) or
  // "HOST:PORT"; port 0 picks a free port. Fails when the port cannot be opened.
  static util::Result<std::unique_ptr<Server>> listen(std::string_view address, Handler handler,
                                                      ServerLimits limits = {});
  ~Server();

  // The port actually bound.
  uint16_t port() const;
  // Accepts and serves until stop(); an accept failure other than stop()
  // ends it with the error.
  util::Status serve();
  // Stops accepting; serve() returns. Safe from any thread or a signal
  // watcher; connections already open finish their current request.
  void stop();

  struct State;

 private:
  explicit Server(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace http
