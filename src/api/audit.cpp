#include "api/audit.h"

#include <charconv>
#include <utility>

#include "api/answer.h"
#include "api/audit_json.h"
#include "api/authz.h"
#include "api/config.h"
#include "refdata/cache.h"
#include "report/xlsx_audit.h"
#include "util/clock.h"
#include "util/format.h"
#include "util/log.h"
#include "util/text_limits.h"
#include "util/utf8.h"

namespace api {

namespace {

// A decimal integer with an optional sign, nothing else; 0 when it is not.
int64_t IntParam(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return 0;
  return v;
}

constexpr std::string_view kAuditExportFailed = "журнал действий не выгружен: ";

}  // namespace

std::string ActorName(const http::Request& r) {
  if (auto u = RequestUser(r)) return u->Name;
  const std::string raw = r.HeaderFields.Get("X-User-Name");
  if (raw.empty()) return "";
  auto decoded = http::UnescapeQuery(raw);
  // Anyone may send this header with a failed sign-in: cleaned and cut, so
  // that it cannot grow the trail or disguise a line of it.
  std::string claimed = util::TrimSpace(
      util::CleanHeaderText(util::TrimSpace(decoded ? *decoded : raw), util::limits::kClaimedNameChars));
  if (claimed.empty()) return "";
  return util::Format(kUnverifiedActorFormat, claimed);
}

store::AuditEntry AuditEntry(const http::Request& r, std::string_view action, std::string_view entity, int64_t entityID,
                             std::string_view details) {
  store::AuditEntry e;
  e.Actor = ActorName(r);
  e.Action = std::string(action);
  e.Entity = std::string(entity);
  e.EntityID = entityID;
  e.Details = std::string(details);
  return e;
}

void WriteAudit(store::Store& s, const http::Request& r, std::string_view action, std::string_view entity,
                int64_t entityID, std::string_view details) {
  if (auto st = s.AddAudit(AuditEntry(r, action, entity, entityID, details)); !st)
    util::Logf("аудит: %s %s#%d не записан: %v", action, entity, entityID, st.error());
}

http::Handler AuditedConfig() {
  return [](http::ResponseWriter& w, http::Request& r) {
    if (r.Method != "PUT") {
      ConfigHandler(w, r);
      return;
    }
    store::AuditEntry e = AuditEntry(r, kActUpdate, "config", 0, kConfigSavedText);
    ConfigHandler(w, r, refdata::AuditNote{e.Actor, e.Action, e.Entity, e.EntityID, e.Details});
  };
}

void Audit::RegisterRoutes(Routes& router) {
  RegisterMethods<Audit>(router, shared_from_this(),
                         {
                             {"GET /api/audit", Access::Engineer, &Audit::List},
                             {"GET /api/audit/export", Access::Engineer, &Audit::Export},
                             {"GET /api/audit/verify", Access::Admin, &Audit::Verify},
                         });
}

void Audit::List(http::ResponseWriter& w, http::Request& r) {
  const int64_t before = IntParam(r.Query("before"));
  const int64_t limit = IntParam(r.Query("limit"));
  ListJSON(w, store_.ListAudit(r.Query("entity"), limit, before), [](const store::AuditEntry& e) { return ToJson(e); });
}

void Audit::Export(http::ResponseWriter& w, http::Request& r) {
  report::AuditSheet sheet;
  sheet.MadeAt = util::UtcNow();
  sheet.Entity = r.Query("entity");
  // Pages of the listing, newest first, until the filter is exhausted or
  // the workbook is full.
  constexpr int64_t kPage = 500;
  int64_t before = IntParam(r.Query("before"));
  for (;;) {
    auto page = store_.ListAudit(sheet.Entity, kPage, before);
    if (!page) return WriteStoreErr(w, page.error());
    for (const store::AuditEntry& e : *page) {
      if (static_cast<int64_t>(sheet.Rows.size()) == report::kAuditSheetMaxRows) {
        sheet.Cut = true;
        break;
      }
      sheet.Rows.push_back(
          {e.ID, e.CreatedAt, e.Actor, e.Action, e.Entity, e.EntityID, e.Details, ChangeLines(e.Changes), e.Reason});
    }
    if (sheet.Cut || static_cast<int64_t>(page->size()) < kPage) break;
    before = page->back().ID;
  }
  auto bytes = report::BuildAuditXLSX(sheet);
  if (!bytes) return WriteError(w, 500, std::string(kAuditExportFailed) + bytes.error().message());
  SendWorkbook(w, *bytes, "audit.xlsx", "audit_" + sheet.MadeAt.substr(0, 10) + ".xlsx");
}

void Audit::Verify(http::ResponseWriter& w, http::Request&) {
  auto v = store_.VerifyAuditChain();
  if (!v) return WriteStoreErr(w, v.error());
  WriteJSON(w, 200, ToJson(*v));
}

}  // namespace api
