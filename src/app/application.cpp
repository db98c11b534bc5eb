#include "app/application.h"

#include "api/answer.h"
#include "api/config.h"
#include "web/handler.h"

namespace app {

Application::Application(store::Store& store, std::shared_ptr<const http::FileTree> interface) : store_(store) {
  router_.handle("/api/health", api::HealthHandler);
  router_.handle("/api/config", api::ConfigHandler);
  router_.handle("/api/protocol/next", api::ProtocolNextHandler);
  router_.handle("/", web::Handler(std::move(interface)));
}

http::Handler Application::handler() const { return router_.handler(); }

std::shared_ptr<const http::FileTree> builtInInterface() {
  static const auto tree = std::make_shared<const http::FileTree>(web::interfaceFiles());
  return tree;
}

}  // namespace app
