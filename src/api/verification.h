// The calculation verification (engineers and administrators, authz.h):
//
//   POST /api/verification       runs the whole suite (installation and
//                                certified cases), keeps the report as the
//                                last one and answers it (200 whatever the
//                                verdict: the report says it)
//   GET /api/verification        the last report; 404 kNoVerificationText
//                                when the suite never ran on this database
//   GET /api/verification/xlsx   the last report as a workbook; 404 likewise
//
// Each run is recorded in the audit trail (create/verification/0) with its
// verdict and the SHA-256 of the report's JSON text, in the transaction
// that keeps the report (app_meta "last_verification"). `kvarta --verify`
// runs and keeps the same through KeepVerification.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "api/routes.h"
#include "http/message.h"
#include "store/store.h"
#include "verification/installation.h"
#include "verification/report.h"

namespace api {

inline constexpr std::string_view kMetaLastVerification = "last_verification";
inline constexpr std::string_view kNoVerificationText = "Проверка расчётов на этой базе данных ещё не выполнялась";

// The installed files a run checks, given the database's schema version.
using VerificationSetup = std::function<util::Result<verification::InstallationInputs>(int64_t schemaVersion)>;

struct KeptVerification {
  verification::Report Report;
  std::string Text;    // the report's JSON
  std::string Sha256;  // of Text
};

// Runs the suite as `user`, keeps the report as the last one and records
// the run with `audit` (its details are set here: "проверка расчётов
// пройдена|не пройдена; SHA-256 отчёта <hex>"). Failures: the schema
// version's, the setup's, the encoding's, the store's.
util::Result<KeptVerification> KeepVerification(store::Store& s, const VerificationSetup& setup, std::string user,
                                                store::AuditEntry audit);

class Verification : public std::enable_shared_from_this<Verification> {
 public:
  // The store must outlive the group.
  Verification(store::Store& s, VerificationSetup setup) : store_(s), setup_(std::move(setup)) {}
  void RegisterRoutes(Routes& router);

  void Run(http::ResponseWriter& w, http::Request& r);
  void Last(http::ResponseWriter& w, http::Request& r);
  void Workbook(http::ResponseWriter& w, http::Request& r);

 private:
  store::Store& store_;
  VerificationSetup setup_;
};

}  // namespace api
