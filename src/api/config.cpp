#include "api/config.h"

#include "api/answer.h"
#include "http/body.h"
#include "refdata/cache.h"
#include "refdata/config.h"

namespace api {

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
    if (body.error().is(http::ErrBodyTooLarge))
      return fail("тело запроса больше " + std::to_string(kMaxConfigBodyBytes) + " байт");
    return fail(body.error().message());
  }
  auto value = json::readFirst(*body);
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
