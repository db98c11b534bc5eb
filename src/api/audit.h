// The audit trail: who changed what and when. The writer every
// data-changing endpoint calls, the wrapper that audits configuration saves,
// and the listing over GET /api/audit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "http/message.h"
#include "http/router.h"
#include "store/store.h"

namespace api {

// Actions and entities of audit records.
inline constexpr std::string_view kActCreate = "create";
inline constexpr std::string_view kActUpdate = "update";
inline constexpr std::string_view kActDelete = "delete";
inline constexpr std::string_view kActLogin = "login";
inline constexpr std::string_view kActLoginFail = "login-fail";
inline constexpr std::string_view kActLogout = "logout";

// Details of a configuration save.
inline constexpr std::string_view kConfigSavedText = "справочники и настройки M-REF изменены";

// The actor of a request: the attached user's name; otherwise the header
// "X-User-Name" percent-decoded as a query component ('+' → space), trimmed
// (the raw value trimmed when it is not valid percent-encoding); otherwise "".
std::string actorName(const http::Request& r);

// Appends an audit record with the request's actor. Call it after the change
// has succeeded and before answering. A failure is logged ("аудит: %s %s#%d
// не записан: %v") and never changes the answer.
void writeAudit(store::Store& s, const http::Request& r, std::string_view action, std::string_view entity,
                int64_t entityID, std::string_view details);

// Wraps the configuration handler: a PUT whose answer has a status below 300
// writes the record update/config/0 "справочники и настройки M-REF
// изменены"; other methods pass through unaudited. The store must outlive
// the handler.
http::Handler AuditedConfig(store::Store& s, http::Handler inner);

// GET /api/audit?entity=&before=&limit= (level 2): the records newest first;
// `entity` filters when not empty, `before` ≥ 1 keeps ids below it, `limit`
// 1..500 bounds the list (otherwise 200). Parameters that do not read as
// decimal integers count as absent.
class Audit : public std::enable_shared_from_this<Audit> {
 public:
  // The store must outlive the group.
  explicit Audit(store::Store& s) : store_(s) {}
  // Registers the group's routes; the handlers share ownership of the group.
  void registerRoutes(http::Router& router);

  void list(http::ResponseWriter& w, http::Request& r);

 private:
  store::Store& store_;
};

}  // namespace api
