#include "api/answer.h"

#include <charconv>

#include "api/texts.h"
#include "http/body.h"
#include "refdata/numbering.h"
#include "report/filename.h"
#include "report/texts.h"
#include "store/errors.h"
#include "util/format.h"
#include "util/log.h"

namespace api {

namespace {

// <, > and & as JSON escapes; they appear only inside strings.
std::string escapeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else {
      out += c;
    }
  }
  return out;
}

// The body's text under the cap; a body over it fails with the cause the
// answers name.
util::Result<std::string> bodyText(http::Request& r, size_t cap) {
  auto body = http::readBody(r, cap);
  if (!body && body.error().is(http::ErrBodyTooLarge)) return util::Error(util::format(text::kBodyOverCap, cap));
  return body;
}

// The parser's quote of what it read last ("; last read: ...") cut off.
std::string withoutQuote(std::string cause) {
  if (size_t cut = cause.find("; last read:"); cut != std::string::npos) cause.erase(cut);
  return cause;
}

}  // namespace

void writeJSON(http::ResponseWriter& w, int status, const Json& v) {
  auto text = json::write(v);
  w.header().set("Content-Type", "application/json; charset=utf-8");
  if (!text) {
    util::logf("api: ошибка кодирования ответа: %v", text.error());
    w.writeHeader(500);
    w.write(R"({"error":")" + std::string(text::kEncodingFailed) + R"("})");
    return;
  }
  w.writeHeader(status);
  text->push_back('\n');
  w.write(*text);
}

void writeError(http::ResponseWriter& w, int status, std::string_view message) {
  Json body = Json::object();
  body["error"] = std::string(message);
  auto text = json::write(body);
  if (!text) return writeJSON(w, status, body);  // answers the encoding failure
  writeJSONText(w, status, escapeMarkup(*text));
}

void writeJSONText(http::ResponseWriter& w, int status, std::string text) {
  w.header().set("Content-Type", "application/json; charset=utf-8");
  w.writeHeader(status);
  text.push_back('\n');
  w.write(text);
}

util::Result<Json> readJSONBody(http::Request& r, const BodyOptions& opts) {
  auto body = bodyText(r, opts.cap);
  if (!body) return body.error();
  auto value = json::readFirst(*body, opts.limits);
  std::string().swap(*body);
  return value;
}

void writeBodyFault(http::ResponseWriter& w, const util::Error& err, ParserQuote quote) {
  if (err.is(http::ErrBusy)) {
    w.header().set("Retry-After", "1");
    writeError(w, 503, err.message());
    return;
  }
  const std::string cause = quote == ParserQuote::Drop ? withoutQuote(err.message()) : err.message();
  writeError(w, 400, std::string(text::kBadJSON) + cause);
}

bool decodeBody(http::ResponseWriter& w, http::Request& r, const std::function<util::Status(const Json&)>& fill,
                const BodyOptions& opts) {
  return decodeBodyWithText(
      w, r, [&fill](const Json& v, std::string_view) { return fill(v); }, opts);
}

bool decodeBodyWithText(http::ResponseWriter& w, http::Request& r,
                        const std::function<util::Status(const Json&, std::string_view text)>& fill,
                        const BodyOptions& opts) {
  auto body = bodyText(r, opts.cap);
  if (!body) {
    writeBodyFault(w, body.error(), opts.quote);
    return false;
  }
  auto value = json::readFirst(*body, opts.limits);
  if (!value) {
    writeBodyFault(w, value.error(), opts.quote);
    return false;
  }
  auto st = fill(*value, *body);
  std::string().swap(*body);
  json::dispose(*value);
  if (!st) {
    writeBodyFault(w, st.error(), opts.quote);
    return false;
  }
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
      {&store::ErrNotFound, 404},  {&store::ErrInUse, 409},          {&store::ErrDuplicateNo, 409},
      {&store::ErrLastAdmin, 409}, {&store::ErrCatalogChanged, 409}, {&store::ErrVoidReasonRequired, 422},
      {&store::ErrNotBackup, 422}, {&refdata::ErrProtocolKind, 400},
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

bool requirePost(http::ResponseWriter& w, const http::Request& r, AllowHeader allow) {
  if (r.method == "POST") return true;
  if (allow == AllowHeader::Send) w.header().set("Allow", "POST");
  writeError(w, 405, text::kPostOnly);
  return false;
}

void sendWorkbook(http::ResponseWriter& w, const std::string& bytes, std::string_view plain, std::string_view name) {
  w.header().set("Content-Type", std::string(report::text::kXLSXType));
  w.header().set("Content-Disposition", report::contentDisposition(plain, name));
  w.header().set("Content-Length", std::to_string(bytes.size()));
  w.writeHeader(200);
  w.write(bytes);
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

void StatusRecorder::sendFile(http::FileBody body) {
  if (!wrote_) writeHeader(200);
  inner_.sendFile(std::move(body));
}

void HealthHandler(http::ResponseWriter& w, http::Request&) {
  Json body = Json::object();
  body["service"] = "spc-api";
  body["status"] = "ok";
  writeJSON(w, 200, body);
}

}  // namespace api
