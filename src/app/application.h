// The one request handler of the process: the access layer in front of the
// router with every route of the system, and the interface behind "/".
#pragma once

#include <memory>

#include "api/routes.h"
#include "api/verification.h"
#include "http/message.h"
#include "http/static_files.h"
#include "store/store.h"

namespace app {

class Application {
 public:
  // The store and the interface tree must outlive the application.
  // `verification`: the installed files a calculation verification checks
  // (left out: the program's own, app/verify_command.h).
  Application(store::Store& store, std::shared_ptr<const http::FileTree> interface,
              api::VerificationSetup verification = {});

  // The shared handler for the window and the LAN listener; safe to call
  // from many threads at once.
  http::Handler AsHandler() const;

  // Every route of the system with the access it declares.
  const api::Routes& Routes() const { return router_; }

 private:
  store::Store& store_;
  api::Routes router_;
};

// The interface tree compiled into this program.
std::shared_ptr<const http::FileTree> BuiltInInterface();

}  // namespace app
