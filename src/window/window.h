// The desktop window: the interface shown in a web view on the computer that
// holds the database. The web view loads the interface from the program's
// own loopback listener, so every request of the page reaches the one
// request handler that also serves the LAN.
//
// This header is the only thing the rest of the program sees of the window;
// the toolkit behind it (GTK with WebKitGTK here) stays inside src/window.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "util/error.h"

namespace window {

// The window's fixed settings.
inline constexpr std::string_view kTitle = "ПК «Kvarta» — статистический контроль процессов · АО «Зельвор»";
inline constexpr int kWidth = 1440;
inline constexpr int kHeight = 900;
inline constexpr int kMinWidth = 1100;
inline constexpr int kMinHeight = 700;

struct Options {
  // The interface's address, e.g. "http://127.0.0.1:8080/".
  std::string Url;
  // Where the web view keeps cookies, local storage and its cache between
  // runs; empty keeps nothing after the window closes.
  std::string StorageDir;
};

// One window per process. run() must be called on the main thread.
class Shell {
 public:
  virtual ~Shell() = default;
  // Opens the window and returns when the user has closed it (or close() was
  // called). Fails when no window can be shown (no display, toolkit error).
  virtual util::Status Run(const Options& options) = 0;
  // Asks the window to close. Safe from any thread, also before run().
  virtual void Close() = 0;
};

// The window of this platform, from the window module next to the program;
// fails when the module is missing or cannot be loaded.
util::Result<std::unique_ptr<Shell>> MakeShell();

}  // namespace window
