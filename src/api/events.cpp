#include "api/events.h"

#include "api/answer.h"
#include "api/audit.h"
#include "api/journal_json.h"
#include "api/routes.h"
#include "api/text_checks.h"
#include "util/format.h"
#include "util/utf8.h"

namespace api {

namespace {

constexpr std::string_view kEvent = "event";

}  // namespace

void Events::RegisterRoutes(Routes& router) {
  RegisterMethods<Events>(router, shared_from_this(),
                          {
                              {"GET /api/events", Access::SignedIn, &Events::List},
                              {"POST /api/events", Access::SignedIn, &Events::Create},
                              {"DELETE /api/events/{id}", Access::SignedIn, &Events::Remove},
                          });
}

void Events::List(http::ResponseWriter& w, http::Request& r) {
  auto session = QueryID(r, "sessionId");
  if (!session) return WriteError(w, 400, kNeedSessionText);
  ListJSON(w, store_.ListEvents(*session), [](const store::SessionEvent& e) { return ToJson(e); });
}

void Events::Create(http::ResponseWriter& w, http::Request& r) {
  store::SessionEvent e;
  if (!DecodeBody(w, r, [&e](const Json& v) { return FromJson(v, e); })) return;
  if (auto st = CheckTexts(e); !st) return WriteError(w, 422, st.error().message());
  e.EventType = util::TrimSpace(e.EventType);
  if (e.SessionID <= 0 || e.EventType.empty()) return WriteError(w, 400, kNeedEventText);
  if (e.PointIndex < 0 || e.PointIndex > 999) return WriteError(w, 400, kPointIndexText);
  e.ID = 0;
  e.CreatedAt.clear();
  const std::string details = util::Format("%s (точка %d, сессия %d)", e.EventType, e.PointIndex, e.SessionID);
  auto added = store_.AddEvent(e, AuditEntry(r, kActCreate, kEvent, 0, details));
  if (!added) return WriteStoreErr(w, added.error());
  WriteJSON(w, 201, ToJson(*added));
}

void Events::Remove(http::ResponseWriter& w, http::Request& r) {
  auto id = PathID(r);
  if (!id) return WriteError(w, 400, kBadEventIDText);
  if (auto st = store_.DeleteEvent(*id, AuditEntry(r, kActDelete, kEvent, *id, "")); !st)
    return WriteStoreErr(w, st.error());
  WriteJSON(w, 200, Json{{"ok", true}});
}

}  // namespace api
