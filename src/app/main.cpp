// ПК «Kvarta»: start-up, serving, shutdown.
//
//   kvarta [--headless]
//   kvarta --verify     the calculation verification (app/verify_command.h)
//
// Start-up order: database path → open and migrate the store → the store as
// the configuration's home → request
// handler → LAN listener → window until the user closes it (or, headless,
// serve until SIGINT/SIGTERM) → stop accepting and wait (at most 10 s) for requests in flight → close
// the database. Fatal start-up errors log one line and exit 1.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "api/backup.h"
#include "app/application.h"
#include "app/data_path.h"
#include "app/verify_command.h"
#include "http/server.h"
#include "refdata/cache.h"
#include "store/restore.h"
#include "store/store.h"
#include "util/allocator.h"
#include "util/log.h"
#include "window/window.h"

namespace {

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (wl != nullptr && *wl != '\0');
}

int Usage() {
  std::fputs("использование: kvarta [--headless | --verify]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  util::TuneAllocator();
  bool headless = !HasDisplay();
  bool verify = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0) {
      headless = true;
    } else if (std::strcmp(argv[i], "--verify") == 0) {
      verify = true;
    } else {
      return Usage();
    }
  }
  if (verify) return app::RunVerifyCommand(app::ProcessEnv());
  // SIGINT/SIGTERM are taken by a watcher thread, not by whichever thread
  // they happen to hit; a closed client socket must not kill the process.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  const app::Getenv env = app::ProcessEnv();
  const std::string path = app::DbPath(env);

  // A restore staged while the program ran is applied first, then the store
  // is opened and migrated.
  auto opened = store::OpenStore(path);
  if (!opened) {
    util::Logf("БД: %v", opened.error());
    return 1;
  }
  std::unique_ptr<store::Store> db = std::move(*opened);
  // Download and upload folders of a process killed mid-request.
  api::RemoveLeftoverTempDirs();

  // The store becomes the configuration's home; on first run it takes over
  // the configuration file.
  if (auto st = refdata::UseBackend(std::make_shared<refdata::BackendOf<store::Store>>(*db)); !st) {
    util::Logf("конфиг M-REF: %v", st.error());
    (void)db->Close();
    return 1;
  }

  // One handler for every client: the access layer in front of the router.
  app::Application application(*db, app::BuiltInInterface());
  const http::Handler handler = application.AsHandler();

  const std::string address = app::LanAddress(env);
  auto listener = http::Server::Listen(address, handler);
  if (!listener) {
    util::Logf("LAN-порт %s недоступен (%v) — доступно только окно", address, listener.error());
    if (headless) {
      (void)db->Close();
      return 1;  // nothing else would serve
    }
  }
  std::unique_ptr<http::Server> server = listener ? std::move(*listener) : nullptr;
  // The store's own name of its database: a connection string's password
  // never reaches the log.
  if (server) util::Logf("ПК «Kvarta» работает: http://127.0.0.1:%d/ (БД: %s)", server->Port(), db->Path());

  // The window shows the interface from the LAN listener over loopback; its
  // port stays the same from run to run, and so do the page's cookies and
  // local storage. Without the LAN port (a second copy) the window gets a
  // loopback listener of its own on a free port.
  std::unique_ptr<window::Shell> shell;
  if (!headless) {
    if (!server) {
      auto local = http::Server::Listen("127.0.0.1:0", handler);
      if (!local) {
        util::Logf("окно: %v", local.error());
        (void)db->Close();
        return 1;
      }
      server = std::move(*local);
    }
    auto made = window::MakeShell();
    if (!made) {
      util::Logf("окно: %v", made.error());
      (void)db->Close();
      return 1;
    }
    shell = std::move(*made);
  }

  // SIGINT/SIGTERM stop the program: the window closes, the listener stops.
  std::atomic<bool> finished{false};
  std::thread watcher([&] {
    const timespec tick{0, 200'000'000};
    while (!finished) {
      int sig = sigtimedwait(&stopSignals, nullptr, &tick);
      if (sig <= 0) continue;
      util::Logf("получен сигнал %d — завершение работы", sig);
      break;
    }
    if (shell) shell->Close();
    if (server) server->Stop();
  });

  int exitCode = 0;
  if (shell) {
    std::thread serving([&] {
      if (auto st = server->Serve(); !st)
        util::Logf("LAN-порт %s недоступен (%v) — доступно только окно", address, st.error());
    });
    // The picker: a session kept from the last run opens it at once; without
    // one the interface shows the sign-in terminal.
    const window::Options options{"http://127.0.0.1:" + std::to_string(server->Port()) + "/#/pick",
                                  app::WindowStoragePath(env)};
    if (auto st = shell->Run(options); !st) {
      util::Logf("окно: %v", st.error());
      exitCode = 1;
    }
    finished = true;
    watcher.join();
    serving.join();
  } else {
    if (auto st = server->Serve(); !st)
      util::Logf("LAN-порт %s недоступен (%v) — доступно только окно", address, st.error());
    finished = true;
    watcher.join();
  }

  // Requests in flight finish before the store closes under them.
  if (server) {
    constexpr auto kDrainBound = std::chrono::seconds(10);
    if (size_t left = server->Shutdown(kDrainBound); left > 0)
      util::Logf("завершение работы: %d соединений не закончили запрос за %d с — БД закрывается", left,
                 kDrainBound.count());
  }

  if (auto st = db->Close(); !st) {
    util::Logf("БД: закрытие: %v", st.error());
    return 1;
  }
  return exitCode;
}
