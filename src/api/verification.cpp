#include "api/verification.h"

#include "api/answer.h"
#include "api/audit.h"
#include "report/xlsx_verification.h"
#include "util/format.h"
#include "util/log.h"
#include "verification/cases.h"
#include "verification/digest.h"
#include "verification/report_json.h"
#include "verification/run.h"

namespace api {

util::Result<KeptVerification> KeepVerification(store::Store& s, const VerificationSetup& setup, std::string user,
                                                store::AuditEntry audit) {
  auto schema = s.SchemaVersion();
  if (!schema) return schema.error();
  auto inputs = setup(*schema);
  if (!inputs) return inputs.error();
  KeptVerification kept;
  std::vector<verification::Case> cases = verification::Suite(verification::DataFiles());
  cases.push_back(verification::AuditChainCase([&s]() -> util::Result<int64_t> {
    auto v = s.VerifyAuditChain();
    if (!v) return v.error();
    if (v->FirstBroken) return *v->FirstBroken;
    // A gap always breaks the record after it; a gap at the end (a cut
    // tail found by an anchor) names its first position.
    if (!v->Gaps.empty()) return v->Gaps.front().first;
    return int64_t{0};
  }));
  kept.Report = verification::Run(*inputs, cases, std::move(user));
  auto text = verification::EncodeReport(kept.Report);
  if (!text) return text.error();
  kept.Text = std::move(*text);
  auto sha = verification::Sha256Hex(kept.Text);
  if (!sha) return sha.error();
  kept.Sha256 = std::move(*sha);
  audit.Details = util::Format("проверка расчётов %s; SHA-256 отчёта %s",
                               kept.Report.Passed ? "пройдена" : "не пройдена", kept.Sha256);
  if (auto st = s.SetMeta(kMetaLastVerification, kept.Text, audit); !st) return st.error();
  return kept;
}

void Verification::RegisterRoutes(Routes& router) {
  RegisterMethods<Verification>(router, shared_from_this(),
                                {
                                    {"POST /api/verification", Access::Engineer, &Verification::Run},
                                    {"GET /api/verification", Access::Engineer, &Verification::Last},
                                    {"GET /api/verification/xlsx", Access::Engineer, &Verification::Workbook},
                                });
}

void Verification::Run(http::ResponseWriter& w, http::Request& r) {
  const std::string user = ActorName(r);
  auto kept = KeepVerification(store_, setup_, user, AuditEntry(r, kActCreate, "verification", 0, ""));
  if (!kept) {
    util::Logf("проверка расчётов: %v", kept.error());
    return WriteError(w, 500, "проверка расчётов не выполнена: " + kept.error().message());
  }
  WriteJSONText(w, 200, std::move(kept->Text));
}

void Verification::Last(http::ResponseWriter& w, http::Request&) {
  auto text = store_.GetMeta(kMetaLastVerification);
  if (!text) return WriteStoreErr(w, text.error());
  if (text->empty()) return WriteError(w, 404, kNoVerificationText);
  WriteJSONText(w, 200, std::move(*text));
}

void Verification::Workbook(http::ResponseWriter& w, http::Request&) {
  auto text = store_.GetMeta(kMetaLastVerification);
  if (!text) return WriteStoreErr(w, text.error());
  if (text->empty()) return WriteError(w, 404, kNoVerificationText);
  auto report = verification::DecodeReport(*text);
  if (!report) return WriteError(w, 500, report.error().message());
  auto bytes = report::BuildVerificationXLSX(*report);
  if (!bytes) return WriteError(w, 500, bytes.error().message());
  SendWorkbook(w, *bytes, "verification.xlsx", report::VerificationFilename(report->RanAt));
}

}  // namespace api
