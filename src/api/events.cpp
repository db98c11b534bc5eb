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

void Events::registerRoutes(Routes& router) {
  registerMethods<Events>(router, shared_from_this(),
                          {
                              {"GET /api/events", Access::SignedIn, &Events::list},
                              {"POST /api/events", Access::SignedIn, &Events::create},
                              {"DELETE /api/events/{id}", Access::SignedIn, &Events::remove},
                          });
}

void Events::list(http::ResponseWriter& w, http::Request& r) {
  auto session = queryID(r, "sessionId");
  if (!session) return writeError(w, 400, kNeedSessionText);
  listJSON(w, store_.ListEvents(*session), [](const store::SessionEvent& e) { return toJson(e); });
}

void Events::create(http::ResponseWriter& w, http::Request& r) {
  store::SessionEvent e;
  if (!decodeBody(w, r, [&e](const Json& v) { return fromJson(v, e); })) return;
  if (auto st = checkTexts(e); !st) return writeError(w, 422, st.error().message());
  e.EventType = util::trimSpace(e.EventType);
  if (e.SessionID <= 0 || e.EventType.empty()) return writeError(w, 400, kNeedEventText);
  if (e.PointIndex < 0 || e.PointIndex > 999) return writeError(w, 400, kPointIndexText);
  e.ID = 0;
  e.CreatedAt.clear();
  const std::string details = util::format("%s (точка %d, сессия %d)", e.EventType, e.PointIndex, e.SessionID);
  auto added = store_.AddEvent(e, auditEntry(r, kActCreate, kEvent, 0, details));
  if (!added) return writeStoreErr(w, added.error());
  writeJSON(w, 201, toJson(*added));
}

void Events::remove(http::ResponseWriter& w, http::Request& r) {
  auto id = pathID(r);
  if (!id) return writeError(w, 400, kBadEventIDText);
  if (auto st = store_.DeleteEvent(*id, auditEntry(r, kActDelete, kEvent, *id, "")); !st)
    return writeStoreErr(w, st.error());
  writeJSON(w, 200, Json{{"ok", true}});
}

}  // namespace api
