#include "api/answer.h"

#include <charconv>

#include "api/texts.h"
#include "http/body.h"
#include "refdata/numbering.h"
#include "report/filename.h"
#include "report/texts.h"
#include "store/errors.h"
#include "store/store.h"
#include "util/format.h"
#include "util/log.h"

namespace api {

namespace {

// <, > and & as JSON escapes; they appear only inside strings.
std::string EscapeMarkup(std::string_view text) {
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
util::Result<std::string> BodyText(http::Request& r, size_t cap) {
  auto body = http::ReadBody(r, cap);
  if (!body && body.error().Is(http::ErrBodyTooLarge)) return util::Error(util::Format(text::kBodyOverCap, cap));
  return body;
}

// The parser's quote of what it read last ("; last read: ...") cut off.
std::string WithoutQuote(std::string cause) {
  if (size_t cut = cause.find("; last read:"); cut != std::string::npos) cause.erase(cut);
  return cause;
}

}  // namespace

void WriteJSON(http::ResponseWriter& w, int status, const Json& v) {
  auto text = json::Write(v);
  w.Header().Set("Content-Type", "application/json; charset=utf-8");
  if (!text) {
    util::Logf("api: ошибка кодирования ответа: %v", text.error());
    w.WriteHeader(500);
    w.Write(R"({"error":")" + std::string(text::kEncodingFailed) + R"("})");
    return;
  }
  w.WriteHeader(status);
  text->push_back('\n');
  w.Write(*text);
}

void WriteError(http::ResponseWriter& w, int status, std::string_view message) {
  Json body = Json::object();
  body["error"] = std::string(message);
  auto text = json::Write(body);
  if (!text) return WriteJSON(w, status, body);  // answers the encoding failure
  WriteJSONText(w, status, EscapeMarkup(*text));
}

void WriteJSONText(http::ResponseWriter& w, int status, std::string text) {
  w.Header().Set("Content-Type", "application/json; charset=utf-8");
  w.WriteHeader(status);
  text.push_back('\n');
  w.Write(text);
}

util::Result<Json> ReadJSONBody(http::Request& r, const BodyOptions& opts) {
  auto body = BodyText(r, opts.Cap);
  if (!body) return body.error();
  auto value = json::ReadFirst(*body, opts.Limits);
  std::string().swap(*body);
  return value;
}

void WriteBodyFault(http::ResponseWriter& w, const util::Error& err, ParserQuote quote) {
  if (err.Is(http::ErrBusy)) {
    w.Header().Set("Retry-After", "1");
    WriteError(w, 503, err.message());
    return;
  }
  const std::string cause = quote == ParserQuote::Drop ? WithoutQuote(err.message()) : err.message();
  WriteError(w, 400, std::string(text::kBadJSON) + cause);
}

bool DecodeBody(http::ResponseWriter& w, http::Request& r, const std::function<util::Status(const Json&)>& fill,
                const BodyOptions& opts) {
  return DecodeBodyWithText(
      w, r, [&fill](const Json& v, std::string_view) { return fill(v); }, opts);
}

bool DecodeBodyWithText(http::ResponseWriter& w, http::Request& r,
                        const std::function<util::Status(const Json&, std::string_view text)>& fill,
                        const BodyOptions& opts) {
  auto body = BodyText(r, opts.Cap);
  if (!body) {
    WriteBodyFault(w, body.error(), opts.Quote);
    return false;
  }
  auto value = json::ReadFirst(*body, opts.Limits);
  if (!value) {
    WriteBodyFault(w, value.error(), opts.Quote);
    return false;
  }
  auto st = fill(*value, *body);
  std::string().swap(*body);
  json::Dispose(*value);
  if (!st) {
    WriteBodyFault(w, st.error(), opts.Quote);
    return false;
  }
  return true;
}

std::optional<int64_t> ParseID(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v <= 0) return std::nullopt;
  return v;
}

std::optional<int64_t> PathID(const http::Request& r) { return ParseID(r.PathValue("id")); }

std::optional<int64_t> QueryID(const http::Request& r, std::string_view name) {
  auto values = r.QueryValues(name);
  if (values.empty()) return std::nullopt;
  return ParseID(values.front());
}

int StoreErrStatus(const util::Error& err) {
  // One table for the whole API: endpoints never choose these statuses.
  static const std::pair<const util::ErrorClass*, int> kStatuses[] = {
      {&store::ErrNotFound, 404},           {&store::ErrInUse, 409},
      {&store::ErrDuplicateNo, 409},        {&store::ErrLastAdmin, 409},
      {&store::ErrCatalogChanged, 409},     {&store::ErrVoidReasonRequired, 422},
      {&store::ErrNotBackup, 422},          {&refdata::ErrProtocolKind, 400},
      {&store::ErrBaselineInForce, 409},    {&store::ErrBaselineRetired, 409},
      {&store::ErrBaselineKeepsChart, 409}, {&store::ErrBaselineChart, 409},
      {&store::ErrUnavailable, 503},
  };
  for (const auto& [cls, status] : kStatuses)
    if (err.Is(*cls)) return status;
  return 500;
}

void WriteStoreErr(http::ResponseWriter& w, const util::Error& err) {
  const int status = StoreErrStatus(err);
  if (status == 503) return WriteUnavailable(w, err);
  WriteError(w, status, err.message());
}

void WriteUnavailable(http::ResponseWriter& w, const util::Error& err) {
  util::Logf("%v", err);
  w.Header().Set("Retry-After", "5");
  WriteError(w, 503, store::kUnavailableText);
}

void MethodNotAllowed(http::ResponseWriter& w, std::string_view allow, std::string_view message) {
  w.Header().Set("Allow", std::string(allow));
  WriteError(w, 405, message);
}

bool RequirePost(http::ResponseWriter& w, const http::Request& r, AllowHeader allow) {
  if (r.Method == "POST") return true;
  if (allow == AllowHeader::Send) w.Header().Set("Allow", "POST");
  WriteError(w, 405, text::kPostOnly);
  return false;
}

void SendWorkbook(http::ResponseWriter& w, const std::string& bytes, std::string_view plain, std::string_view name) {
  w.Header().Set("Content-Type", std::string(report::text::kXLSXType));
  w.Header().Set("Content-Disposition", report::ContentDisposition(plain, name));
  w.Header().Set("Content-Length", std::to_string(bytes.size()));
  w.WriteHeader(200);
  w.Write(bytes);
}

void StatusRecorder::WriteHeader(int status) {
  if (!wrote_) {
    wrote_ = true;
    status_ = status;
  }
  inner_.WriteHeader(status);
}

void StatusRecorder::Write(std::string_view data) {
  if (!wrote_) WriteHeader(200);
  inner_.Write(data);
}

void StatusRecorder::SendFile(http::FileBody body) {
  if (!wrote_) WriteHeader(200);
  inner_.SendFile(std::move(body));
}

void HealthHandler(http::ResponseWriter& w, http::Request&) {
  Json body = Json::object();
  body["service"] = "spc-api";
  body["status"] = "ok";
  WriteJSON(w, 200, body);
}

http::Handler HealthHandlerFor(store::Store& store) {
  return [&store](http::ResponseWriter& w, http::Request& r) {
    if (auto st = store.Ping(); !st) {
      util::Logf("проверка состояния: %v", st.error());
      Json body = Json::object();
      body["service"] = "spc-api";
      body["status"] = "unavailable";
      body["error"] = store::kUnavailableText;
      w.Header().Set("Retry-After", "5");
      return WriteJSON(w, 503, body);
    }
    HealthHandler(w, r);
  };
}

}  // namespace api
