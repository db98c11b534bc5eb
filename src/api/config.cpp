#include "api/config.h"

#include "api/answer.h"
#include "http/body.h"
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
  if (r.method == "GET") {
    writeJSON(w, 200, refdata::ToJson(refdata::Load()));
    return;
  }
  if (r.method != "PUT") {
    methodNotAllowed(w, "GET, PUT", "поддерживаются GET и PUT");
    return;
  }
  auto fail = [&](const std::string& cause) { writeError(w, 400, "неверный JSON: " + cause); };
  auto body = http::readBody(r, kMaxConfigBodyBytes);
  if (!body) {
    if (body.error().is(http::ErrBusy)) {
      w.header().set("Retry-After", "1");
      return writeError(w, 503, body.error().message());
    }
    if (body.error().is(http::ErrBodyTooLarge))
      return fail("тело запроса больше " + std::to_string(kMaxConfigBodyBytes) + " байт");
    return fail(body.error().message());
  }
  auto value = json::readFirst(*body, kDocumentLimits);
  if (!value) return fail(value.error().message());
  auto doc = refdata::DecodeRequest(*value);
  if (!doc) return fail(doc.error().message());
  auto saved = refdata::Save(std::move(*doc), audit);
  if (!saved) {
    writeError(w, 422, saved.error().message());
    return;
  }
  writeJSON(w, 200, refdata::ToJson(*saved));
}

}  // namespace api
