// The audit trail: who changed what and when. The writer every
// data-changing endpoint calls, the wrapper that audits configuration saves,
// and the listing over GET /api/audit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "api/routes.h"
#include "http/message.h"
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

// How an actor named only by the request's header is recorded: nobody
// signed in vouches for that name, so the record says so.
inline constexpr std::string_view kUnverifiedActorFormat = "%s (не подтверждено входом)";

// The actor of a request: the attached user's name. Without one, the header
// "X-User-Name" percent-decoded as a query component ('+' → space), trimmed
// (the raw value trimmed when it is not valid percent-encoding), cleaned of
// control and direction-changing characters and cut to 100 characters
// (util/text_limits.h), is only a
// claim: it is recorded marked as unverified (kUnverifiedActorFormat), never
// as if it named the actor. No user and no header: "".
std::string ActorName(const http::Request& r);

// The audit record of a change made by this request, with the request's
// actor; the store writes it in the change's own transaction (store.h).
store::AuditEntry AuditEntry(const http::Request& r, std::string_view action, std::string_view entity, int64_t entityID,
                             std::string_view details);

// Appends an audit record that goes with no stored change (a refused
// sign-in). A failure is logged ("аудит: %s %s#%d не записан: %v") and
// never changes the answer.
void WriteAudit(store::Store& s, const http::Request& r, std::string_view action, std::string_view entity,
                int64_t entityID, std::string_view details);

// The configuration handler with its audit: a PUT that saves the document
// stores the record update/config/0 "справочники и настройки M-REF
// изменены" in the same transaction as the document; a PUT that is refused
// writes none; other methods are not audited.
http::Handler AuditedConfig();

// GET /api/audit?entity=&before=&limit= (level 2): the records newest first;
// `entity` filters when not empty, `before` ≥ 1 keeps ids below it, `limit`
// 1..500 bounds the list (otherwise 200). Parameters that do not read as
// decimal integers count as absent.
// GET /api/audit/export?entity=&before= (level 2): the records the same
// filters select, newest first, as a workbook (at most
// report::kAuditSheetMaxRows of them).
// GET /api/audit/verify (administrators): the chain recomputed,
// {checked, firstBroken, gaps}.
class Audit : public std::enable_shared_from_this<Audit> {
 public:
  // The store must outlive the group.
  explicit Audit(store::Store& s) : store_(s) {}
  // Registers the group's routes; the handlers share ownership of the group.
  void RegisterRoutes(Routes& router);

  void List(http::ResponseWriter& w, http::Request& r);
  void Export(http::ResponseWriter& w, http::Request& r);
  void Verify(http::ResponseWriter& w, http::Request& r);

 private:
  store::Store& store_;
};

}  // namespace api
