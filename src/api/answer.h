// The answer conventions every endpoint follows: JSON answers, the error
// envelope {"error": "..."}, strict body decoding, ids from the path and the
// query, store errors as statuses, POST-only routes and lists.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.h"
#include "json/json.h"
#include "util/error.h"

namespace store {
class Store;
}

namespace api {

using json::Json;

// Request bodies read by decodeBody are capped at 8 MiB unless the caller
// asks for another cap.
inline constexpr size_t kMaxBodyBytes = 8 * 1024 * 1024;

// Encodes v; on success "Content-Type: application/json; charset=utf-8",
// the status, the JSON text and one line feed. A value that cannot be
// encoded (a non-finite number) is logged and answered 500
// {"error":"внутренняя ошибка кодирования ответа"} without a line feed.
void WriteJSON(http::ResponseWriter& w, int status, const Json& v);
// The one error envelope: writeJSON of {"error": message}, with <, > and &
// written as \u003c, \u003e and \u0026 (the same JSON value; a message that
// quotes a client's markup stays inert wherever the text is shown).
void WriteError(http::ResponseWriter& w, int status, std::string_view message);

// Whether the cause of a failed read may quote what the parser read last.
// The sign-in bodies carry a secret: their causes leave the quote out.
enum class ParserQuote { Keep, Drop };

// How a request body is read: at most `cap` bytes, parsed under `limits`.
struct BodyOptions {
  size_t Cap = kMaxBodyBytes;
  json::ReadLimits Limits{};
  ParserQuote Quote = ParserQuote::Keep;
};

// Reads one JSON value from the body under the options (whatever follows
// the first value is ignored). Errors: http::ErrBusy as it is (no room for a
// large body), otherwise the cause of the failure (empty body, not JSON,
// over the cap as "тело запроса больше <cap> байт", over a parser limit).
// For callers that go on without a body; decodeBody answers the failures.
util::Result<Json> ReadJSONBody(http::Request& r, const BodyOptions& opts = {});

// The answer to a failed read or decode: ErrBusy → 503 with Retry-After: 1
// and its text; anything else → 400 "неверный JSON: " + the cause.
void WriteBodyFault(http::ResponseWriter& w, const util::Error& err, ParserQuote quote = ParserQuote::Keep);

// Reads the body as readJSONBody does and hands the value to fill, which
// decodes it strictly into the caller's record. Any fault — a failed read, a
// wrong type, an unknown member — is answered by writeBodyFault and returns
// false; the caller then stops.
bool DecodeBody(http::ResponseWriter& w, http::Request& r, const std::function<util::Status(const Json&)>& fill,
                const BodyOptions& opts = {});
// decodeBody for records that keep part of the body as raw JSON text: fill
// gets the body's text as well.
bool DecodeBodyWithText(http::ResponseWriter& w, http::Request& r,
                        const std::function<util::Status(const Json&, std::string_view text)>& fill,
                        const BodyOptions& opts = {});
// Writes an already encoded JSON text as writeJSON does.
void WriteJSONText(http::ResponseWriter& w, int status, std::string text);

// The {id} path segment as a decimal int64 > 0.
std::optional<int64_t> PathID(const http::Request& r);
// The first value of a query parameter as a decimal int64 > 0; missing → none.
std::optional<int64_t> QueryID(const http::Request& r, std::string_view name);
// A decimal int64 > 0 (digits with an optional sign, nothing else).
std::optional<int64_t> ParseID(std::string_view text);

// The one map from error classes to statuses: ErrNotFound → 404; ErrInUse,
// ErrDuplicateNo, ErrLastAdmin and the four baseline classes → 409; ErrVoidReasonRequired, ErrNotBackup →
// 422; a protocol kind the numbering does not know (refdata) → 400; a
// database server out of reach (ErrUnavailable) → 503; any other error →
// 500. An error that wraps one of these with %w maps alike.
int StoreErrStatus(const util::Error& err);
// writeError with storeErrStatus(err) and the error's full text (wrapping
// prefixes included); a 503 gets store::kUnavailableText and Retry-After
// instead, the full text going to the log.
void WriteStoreErr(http::ResponseWriter& w, const util::Error& err);
// The answer while the database cannot be reached (the error is logged).
void WriteUnavailable(http::ResponseWriter& w, const util::Error& err);

// Whether a 405 answer names the allowed methods.
enum class AllowHeader { Send, Omit };

// True for POST; otherwise 405 "поддерживается только POST", with Allow: POST
// unless told to omit it.
bool RequirePost(http::ResponseWriter& w, const http::Request& r, AllowHeader allow = AllowHeader::Send);
// 405 with the given Allow header and message (method-checking handlers).
void MethodNotAllowed(http::ResponseWriter& w, std::string_view allow, std::string_view message);

// 200 with a workbook: the spreadsheet Content-Type, Content-Disposition
// naming `plain` and (percent-encoded) `name`, Content-Length.
void SendWorkbook(http::ResponseWriter& w, const std::string& bytes, std::string_view plain, std::string_view name);

// A store list as 200 with a JSON array (never null), or the store error.
template <class T, class Encode>
void ListJSON(http::ResponseWriter& w, const util::Result<std::vector<T>>& list, Encode encode) {
  if (!list) {
    WriteStoreErr(w, list.error());
    return;
  }
  Json arr = Json::array();
  for (const T& item : *list) arr.push_back(encode(item));
  WriteJSON(w, 200, arr);
}

// A response writer that forwards to another and remembers the status.
class StatusRecorder : public http::ResponseWriter {
 public:
  explicit StatusRecorder(http::ResponseWriter& inner) : inner_(inner) {}
  http::Headers& Header() override { return inner_.Header(); }
  void WriteHeader(int status) override;
  void Write(std::string_view data) override;
  void SendFile(http::FileBody body) override;
  int Status() const override { return status_; }

 private:
  http::ResponseWriter& inner_;
  int status_ = 200;
  bool wrote_ = false;
};

// Any method, no sign-in: 200 {"service":"spc-api","status":"ok"}.
void HealthHandler(http::ResponseWriter& w, http::Request& r);
// HealthHandler once the store answers (Ping); while the database cannot be
// reached, 503 {"service":"spc-api","status":"unavailable","error":
// store::kUnavailableText}, so that a load balancer sends users elsewhere.
http::Handler HealthHandlerFor(store::Store& store);

}  // namespace api
