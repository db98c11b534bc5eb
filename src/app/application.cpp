#include "app/application.h"

#include "api/answer.h"
#include "api/aqdef.h"
#include "api/audit.h"
#include "api/auth.h"
#include "api/authz.h"
#include "api/backup.h"
#include "api/catalog.h"
#include "api/compute.h"
#include "api/config.h"
#include "api/events.h"
#include "api/journal.h"
#include "api/msa.h"
#include "api/report.h"
#include "http/origin_guard.h"
#include "web/handler.h"

namespace app {

namespace {

// The journal's period summary, read afresh for every summary workbook.
api::SummaryAPI::Summarize journalSummary(store::Store& store) {
  return [&store](const std::string& from, const std::string& to, const std::string& kind) {
    return store.SummarizeProtocols(from, to, kind);
  };
}

}  // namespace

Application::Application(store::Store& store, std::shared_ptr<const http::FileTree> interface) : store_(store) {
  using api::Access;
  router_.handle("/api/health", Access::Open, api::HealthHandler);
  router_.handle("/api/compute", Access::SignedIn, api::ComputeHandler);
  router_.handle("/api/detect", Access::SignedIn, api::DetectHandler);
  router_.handle("/api/msa/grr", Access::SignedIn, api::MSAHandler);
  router_.handle("/api/msa/bias", Access::SignedIn, api::BiasHandler);
  router_.handle("/api/msa/linearity", Access::SignedIn, api::LinearityHandler);
  router_.handle("/api/msa/type1", Access::SignedIn, api::Type1Handler);
  router_.handle("/api/msa/stability", Access::SignedIn, api::StabilityHandler);
  router_.handle("/api/report/xlsx", Access::SignedIn, api::XLSXHandler);
  router_.handle("/api/report/grr", Access::SignedIn, api::GRRXLSXHandler);
  router_.handle("/api/report/summary", Access::Engineer,
                 [summary = std::make_shared<api::SummaryAPI>(journalSummary(store))](
                     http::ResponseWriter& w, http::Request& r) { summary->handle(w, r); });
  // Everybody signed in reads the configuration; changing it (and any other
  // method, which its handler refuses) is for engineers.
  const http::Handler config = api::AuditedConfig();
  router_.handle("GET /api/config", Access::SignedIn, config);
  router_.handle("/api/config", Access::Engineer, config);
  router_.handle("/api/protocol/next", Access::SignedIn, api::ProtocolNextHandler);
  std::make_shared<api::Catalog>(store)->registerRoutes(router_);
  std::make_shared<api::Journal>(store)->registerRoutes(router_);
  std::make_shared<api::Events>(store)->registerRoutes(router_);
  std::make_shared<api::Audit>(store)->registerRoutes(router_);
  std::make_shared<api::Backup>(store)->registerRoutes(router_);
  std::make_shared<api::Aqdef>(store)->RegisterRoutes(router_);
  std::make_shared<api::Auth>(store)->registerRoutes(router_);
  // API paths no route above serves: 404 in JSON, or 405 from the access
  // layer when the path has routes for other methods.
  router_.handle("/api/", Access::SignedIn, api::NoRouteHandler);
  router_.handle("/", Access::Open, web::Handler(std::move(interface)));
}

namespace {

// Every API answer, refusals included: never read as another content type,
// never kept by a cache (answers carry enterprise data and sessions).
http::Handler withAPIHeaders(http::Handler next) {
  return [next = std::move(next)](http::ResponseWriter& w, http::Request& r) {
    if (r.path.starts_with("/api/")) {
      w.header().set("X-Content-Type-Options", "nosniff");
      w.header().set("Cache-Control", "no-store");
    }
    next(w, r);
  };
}

}  // namespace

// API headers first, cross-site writes refused, then the access layer, which
// reads the access of the route a request matches and dispatches to it. The
// process asks once; each handler made here has its own record that an active
// administrator exists.
http::Handler Application::handler() const {
  return withAPIHeaders(
      http::OriginGuard(api::AuthMiddleware::handler(std::make_shared<api::AuthMiddleware>(store_, router_))));
}

std::shared_ptr<const http::FileTree> builtInInterface() {
  static const auto tree = std::make_shared<const http::FileTree>(web::interfaceFiles());
  return tree;
}

}  // namespace app
