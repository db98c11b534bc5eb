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
std::string textMember(const Json& body, const char* name) {
  auto it = body.find(name);
  if (it == body.end() || !it->is_string()) return "";
  return it->get<std::string>();
}

}  // namespace

void ProtocolNextHandler(http::ResponseWriter& w, http::Request& r) {
  if (!requirePost(w, r)) return;
  std::string workshop;
  std::string kind;
  if (auto body = http::readBody(r, kMaxConfigBodyBytes)) {
    if (auto value = json::readFirst(*body, kBodyLimits); value && value->is_object()) {
      workshop = textMember(*value, "workshop");
      kind = textMember(*value, "kind");
    }
  } else if (body.error().is(http::ErrBusy)) {
    // Drawing a number without the body's kind would draw the wrong one.
    w.header().set("Retry-After", "1");
    return writeError(w, 503, body.error().message());
  }
  if (std::string q = r.query("kind"); !q.empty()) kind = q;

  auto number = refdata::NextProtocolNoKind(workshop, kind);
  if (!number && number.error().is(refdata::ErrNumberText)) return writeError(w, 422, number.error().message());
  if (!number) return writeStoreErr(w, number.error());
  Json answer = Json::object();
  answer["number"] = *number;
  writeJSON(w, 200, answer);
}

}  // namespace api
