// The journal endpoints: measurement drafts and protocols.
//
//   GET /api/sessions/draft?characteristicId=   POST /api/sessions
//   PUT /api/sessions/{id}
//   GET, POST /api/protocols                    GET /api/protocols/summary
//   GET /api/protocols/{id}                     POST /api/protocols/{id}/void
//   POST /api/protocols/{id}/unvoid
//
// Access levels are the access layer's (authz.h): voiding and withdrawing
// it are for administrators, the rest for any signed-in user.
#pragma once

#include <memory>
#include <string_view>

#include "api/routes.h"
#include "http/message.h"
#include "store/store.h"

namespace api {

// Rule texts of the journal.
inline constexpr std::string_view kNeedCharacteristicParamText = "нужен параметр characteristicId";
inline constexpr std::string_view kNeedCharacteristicText = "нужен characteristicId";
inline constexpr std::string_view kNeedSnapshotText = "нужны snapshot и paramName";
inline constexpr std::string_view kBadSnapshotText = "snapshot — некорректный JSON";
inline constexpr std::string_view kProtocolKindFormat = "вид протокола должен быть SPC или MSA, получено %q";
inline constexpr std::string_view kVoidReasonText = "нужна причина аннулирования (не менее 5 символов)";
inline constexpr std::string_view kDraftNotClosedText = "протокол сохранён, но черновик не закрыт: ";

class Journal : public std::enable_shared_from_this<Journal> {
 public:
  // The store must outlive the group.
  explicit Journal(store::Store& s) : store_(s) {}
  // Registers the group's routes; the handlers share ownership of the group.
  void RegisterRoutes(Routes& router);

  void Draft(http::ResponseWriter& w, http::Request& r);
  void CreateSession(http::ResponseWriter& w, http::Request& r);
  void UpdateDraft(http::ResponseWriter& w, http::Request& r);
  void CreateProtocol(http::ResponseWriter& w, http::Request& r);
  void ListProtocols(http::ResponseWriter& w, http::Request& r);
  void Summary(http::ResponseWriter& w, http::Request& r);
  void GetProtocol(http::ResponseWriter& w, http::Request& r);
  void VoidProtocol(http::ResponseWriter& w, http::Request& r);
  void UnvoidProtocol(http::ResponseWriter& w, http::Request& r);

 private:
  store::Store& store_;
};

}  // namespace api
