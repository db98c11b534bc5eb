#include "app/verify_command.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "util/log.h"
#include "verification/report_text.h"
#include "web/handler.h"
#include "window/module.h"

namespace app {

namespace {

// The operating system's name of whoever runs the command.
std::string SystemUser() {
  if (const passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_name != nullptr) return pw->pw_name;
  const char* user = std::getenv("USER");
  return user != nullptr ? user : "?";
}

}  // namespace

api::VerificationSetup InstalledVerificationSetup() {
  return [](int64_t schemaVersion) {
    return verification::InstalledFiles(window::kModuleFile, web::InterfaceFiles(), schemaVersion);
  };
}

int RunVerifyCommand(const Getenv& env) {
  const std::string path = DbPath(env);
  // Opened as it is: a restore staged for the next start stays staged.
  auto opened = store::Store::Open(path);
  if (!opened) {
    util::Logf("проверка расчётов: БД: %v", opened.error());
    return 1;
  }
  std::unique_ptr<store::Store> db = std::move(*opened);
  const std::string user = SystemUser();
  store::AuditEntry audit;
  audit.Actor = user + " (командная строка)";
  audit.Action = "create";
  audit.Entity = "verification";
  auto kept = api::KeepVerification(*db, InstalledVerificationSetup(), user, audit);
  // The audit chain's own check joins the verification here: it reads the
  // same database, adds its outcome to what is printed and to the exit status.
  int status = 0;
  if (!kept) {
    util::Logf("проверка расчётов не выполнена: %v", kept.error());
    status = 1;
  } else {
    std::fputs(verification::ReportText(kept->Report).c_str(), stdout);
    std::printf("SHA-256 отчёта: %s\n", kept->Sha256.c_str());
    status = kept->Report.Passed ? 0 : 1;
  }
  if (auto st = db->Close(); !st) {
    util::Logf("БД: закрытие: %v", st.error());
    return 1;
  }
  return status;
}

}  // namespace app
