#include "api/answer.h"

#include <charconv>

#include "http/body.h"
#include "refdata/numbering.h"
#include "store/errors.h"
#include "util/log.h"

namespace api {

void writeJSON(http::ResponseWriter& w, int status, const Json& v) {
  auto text = json::write(v);
  w.header().set("Content-Type", "application/json; charset=utf-8");
  if (!text) {
    util::logf("api: ошибка кодирования ответа: %v", text.error());
    w.writeHeader(500);
    w.write(R"({"error":"внутренняя ошибка кодирования ответа"})");
    return;
  }
  w.writeHeader(status);
  text->push_back('\n');
  w.write(*text);
}

void writeError(http::ResponseWriter& w, int status, std::string_view message) {
  Json body = Json::object();
  body["error"] = std::string(message);
  writeJSON(w, status, body);
}

void writeJSONText(http::ResponseWriter& w, int status, std::string text) {
  w.header().set("Content-Type", "application/json; charset=utf-8");
  w.writeHeader(status);
  text.push_back('\n');
  w.write(text);
}

bool decodeBody(http::ResponseWriter& w, http::Request& r, const std::function<util::Status(const Json&)>& fill) {
  return decodeBodyWithText(w, r, [&fill](const Json& v, std::string_view) { return fill(v); });
}

bool decodeBodyWithText(http::ResponseWriter& w, http::Request& r,
                        const std::function<util::Status(const Json&, std::string_view text)>& fill) {
  auto fail = [&](const util::Error& e) {
    writeError(w, 400, "неверный JSON: " + e.message());
    return false;
  };
  auto body = http::readBody(r, kMaxBodyBytes);
  if (!body) {
    if (body.error().is(http::ErrBusy)) {
      w.header().set("Retry-After", "1");
      writeError(w, 503, body.error().message());
      return false;
    }
    if (body.error().is(http::ErrBodyTooLarge))
      return fail(util::Error("тело запроса больше " + std::to_string(kMaxBodyBytes) + " байт"));
    return fail(body.error());
  }
  auto value = json::readFirst(*body);
  if (!value) return fail(value.error());
  auto st = fill(*value, *body);
  std::string().swap(*body);
  json::dispose(*value);
  if (!st) return fail(st.error());
  return true;
}

std::optional<int64_t> parseID(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v <= 0) return std::nullopt;
  return v;
}

std::optional<int64_t> pathID(const http::Request& r) { return parseID(r.pathValue("id")); }

std::optional<int64_t> queryID(const http::Request& r, std::string_view name) {
  auto values = r.queryValues(name);
  if (values.empty()) return std::nullopt;
  return parseID(values.front());
}

int storeErrStatus(const util::Error& err) {
  // One table for the whole API: endpoints never choose these statuses.
  static const std::pair<const util::ErrorClass*, int> kStatuses[] = {
      {&store::ErrNotFound, 404},           {&store::ErrInUse, 409},
      {&store::ErrDuplicateNo, 409},        {&store::ErrLastAdmin, 409},
      {&store::ErrVoidReasonRequired, 422}, {&store::ErrNotBackup, 422},
      {&refdata::ErrProtocolKind, 400},
  };
  for (const auto& [cls, status] : kStatuses)
    if (err.is(*cls)) return status;
  return 500;
}

void writeStoreErr(http::ResponseWriter& w, const util::Error& err) {
  writeError(w, storeErrStatus(err), err.message());
}

void methodNotAllowed(http::ResponseWriter& w, std::string_view allow, std::string_view message) {
  w.header().set("Allow", std::string(allow));
  writeError(w, 405, message);
}

bool requirePost(http::ResponseWriter& w, const http::Request& r) {
  if (r.method == "POST") return true;
  methodNotAllowed(w, "POST", "поддерживается только POST");
  return false;
}

void StatusRecorder::writeHeader(int status) {
  if (!wrote_) {
    wrote_ = true;
    status_ = status;
  }
  inner_.writeHeader(status);
}

void StatusRecorder::write(std::string_view data) {
  if (!wrote_) writeHeader(200);
  inner_.write(data);
}

void HealthHandler(http::ResponseWriter& w, http::Request&) {
  Json body = Json::object();
  body["service"] = "spc-api";
  body["status"] = "ok";
  writeJSON(w, 200, body);
}

}  // namespace api
