#include "api/config.h"

#include <optional>

#include "api/answer.h"
#include "refdata/cache.h"
#include "refdata/config.h"

namespace api {

namespace {

// The document is four lists of names and a few settings, three levels
// deep: 2^18 units hold 65,536 names (json::ReadLimits).
constexpr json::ReadLimits kDocumentLimits{32, size_t{1} << 18};

}  // namespace

void ConfigHandler(http::ResponseWriter& w, http::Request& r) { ConfigHandler(w, r, refdata::AuditNote{}); }

void ConfigHandler(http::ResponseWriter& w, http::Request& r, const refdata::AuditNote& audit) {
  if (r.Method == "GET") {
    WriteJSON(w, 200, refdata::ToJson(refdata::Load()));
    return;
  }
  if (r.Method != "PUT") {
    MethodNotAllowed(w, "GET, PUT", "поддерживаются GET и PUT");
    return;
  }
  std::optional<refdata::Config> doc;
  auto decodeDocument = [&doc](const Json& v) -> util::Status {
    auto decoded = refdata::DecodeRequest(v);
    if (!decoded) return decoded.error();
    doc = std::move(*decoded);
    return {};
  };
  if (!DecodeBody(w, r, decodeDocument, {kMaxConfigBodyBytes, kDocumentLimits})) return;
  auto saved = refdata::Save(std::move(*doc), audit);
  if (!saved) {
    WriteError(w, 422, saved.error().message());
    return;
  }
  WriteJSON(w, 200, refdata::ToJson(*saved));
}

}  // namespace api
