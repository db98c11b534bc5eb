#include <string>

#include "api/answer.h"
#include "api/config.h"
#include "http/body.h"
#include "refdata/numbering.h"

namespace api {

namespace {

// The body names a workshop and a kind; whatever else a client sends in it
// is read under the configuration document's limits (api/config.cpp).
constexpr json::ReadLimits kBodyLimits{32, size_t{1} << 18};

// A text member of the body object, or "" (absent or not a text).
std::string TextMember(const Json& body, const char* name) {
  auto it = body.find(name);
  if (it == body.end() || !it->is_string()) return "";
  return it->get<std::string>();
}

}  // namespace

void ProtocolNextHandler(http::ResponseWriter& w, http::Request& r) {
  if (!RequirePost(w, r)) return;
  std::string workshop;
  std::string kind;
  // A body that cannot be read leaves both empty; only a body refused for
  // want of room is answered: the number would be drawn without its kind.
  if (auto value = ReadJSONBody(r, {kMaxConfigBodyBytes, kBodyLimits}); value && value->is_object()) {
    workshop = TextMember(*value, "workshop");
    kind = TextMember(*value, "kind");
  } else if (!value && value.error().Is(http::ErrBusy)) {
    return WriteBodyFault(w, value.error());
  }
  if (std::string q = r.Query("kind"); !q.empty()) kind = q;

  auto number = refdata::NextProtocolNoKind(workshop, kind);
  if (!number && number.error().Is(refdata::ErrNumberText)) return WriteError(w, 422, number.error().message());
  if (!number) return WriteStoreErr(w, number.error());
  Json answer = Json::object();
  answer["number"] = *number;
  WriteJSON(w, 200, answer);
}

}  // namespace api
