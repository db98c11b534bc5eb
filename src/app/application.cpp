#include "app/application.h"

#include "api/answer.h"
#include "api/aqdef.h"
#include "api/audit.h"
#include "api/auth.h"
#include "api/authz.h"
#include "api/backup.h"
#include "api/baselines.h"
#include "api/catalog.h"
#include "api/compute.h"
#include "api/config.h"
#include "api/events.h"
#include "api/journal.h"
#include "api/msa.h"
#include "api/report.h"
#include "api/run_lengths.h"
#include "app/verify_command.h"
#include "http/origin_guard.h"
#include "web/handler.h"

namespace app {

namespace {

// The journal's period summary, read afresh for every summary workbook.
api::SummaryAPI::Summarize JournalSummary(store::Store& store) {
  return [&store](const std::string& from, const std::string& to, const std::string& kind) {
    return store.SummarizeProtocols(from, to, kind);
  };
}

// The baselines the chart endpoints judge Phase II requests against.
api::BaselineLookup BaselineLookupOf(store::Store& store) {
  return [&store](int64_t id) { return store.GetBaseline(id); };
}

}  // namespace

Application::Application(store::Store& store, std::shared_ptr<const http::FileTree> interface,
                         api::VerificationSetup verification)
    : store_(store) {
  using api::Access;
  router_.Handle("/api/health", Access::Open, api::HealthHandlerFor(store));
  router_.Handle("/api/compute", Access::SignedIn, api::ComputeHandlerFor(BaselineLookupOf(store)));
  router_.Handle("/api/detect", Access::SignedIn, api::DetectHandlerFor(BaselineLookupOf(store)));
  router_.Handle("/api/run-lengths", Access::SignedIn, api::RunLengthsHandler);
  router_.Handle("/api/msa/grr", Access::SignedIn, api::MSAHandler);
  router_.Handle("/api/msa/bias", Access::SignedIn, api::BiasHandler);
  router_.Handle("/api/msa/linearity", Access::SignedIn, api::LinearityHandler);
  router_.Handle("/api/msa/type1", Access::SignedIn, api::Type1Handler);
  router_.Handle("/api/msa/stability", Access::SignedIn, api::StabilityHandler);
  router_.Handle("/api/report/xlsx", Access::SignedIn, api::XLSXHandlerFor(BaselineLookupOf(store)));
  router_.Handle("/api/report/grr", Access::SignedIn, api::GRRXLSXHandler);
  router_.Handle("/api/report/summary", Access::Engineer,
                 [summary = std::make_shared<api::SummaryAPI>(JournalSummary(store))](
                     http::ResponseWriter& w, http::Request& r) { summary->Handle(w, r); });
  // Everybody signed in reads the configuration; changing it (and any other
  // method, which its handler refuses) is for engineers.
  const http::Handler config = api::AuditedConfig();
  router_.Handle("GET /api/config", Access::SignedIn, config);
  router_.Handle("/api/config", Access::Engineer, config);
  router_.Handle("/api/protocol/next", Access::SignedIn, api::ProtocolNextHandler);
  std::make_shared<api::Catalog>(store)->RegisterRoutes(router_);
  std::make_shared<api::Journal>(store)->RegisterRoutes(router_);
  std::make_shared<api::Events>(store)->RegisterRoutes(router_);
  std::make_shared<api::Audit>(store)->RegisterRoutes(router_);
  std::make_shared<api::Backup>(store)->RegisterRoutes(router_);
  std::make_shared<api::Aqdef>(store)->RegisterRoutes(router_);
  std::make_shared<api::Auth>(store)->RegisterRoutes(router_);
  std::make_shared<api::Baselines>(store)->RegisterRoutes(router_);
  std::make_shared<api::Verification>(store, verification ? std::move(verification) : InstalledVerificationSetup())
      ->RegisterRoutes(router_);
  // API paths no route above serves: 404 in JSON, or 405 from the access
  // layer when the path has routes for other methods.
  router_.Handle("/api/", Access::SignedIn, api::NoRouteHandler);
  router_.Handle("/", Access::Open, web::Handler(std::move(interface)));
}

namespace {

// Every API answer, refusals included: never read as another content type,
// never kept by a cache (answers carry enterprise data and sessions).
http::Handler WithAPIHeaders(http::Handler next) {
  return [next = std::move(next)](http::ResponseWriter& w, http::Request& r) {
    if (r.Path.starts_with("/api/")) {
      w.Header().Set("X-Content-Type-Options", "nosniff");
      w.Header().Set("Cache-Control", "no-store");
    }
    next(w, r);
  };
}

}  // namespace

// API headers first, cross-site writes refused, then the access layer, which
// reads the access of the route a request matches and dispatches to it. The
// process asks once; each handler made here has its own record that an active
// administrator exists.
http::Handler Application::AsHandler() const {
  return WithAPIHeaders(
      http::OriginGuard(api::AuthMiddleware::Handler(std::make_shared<api::AuthMiddleware>(store_, router_))));
}

std::shared_ptr<const http::FileTree> BuiltInInterface() {
  static const auto tree = std::make_shared<const http::FileTree>(web::InterfaceFiles());
  return tree;
}

}  // namespace app
