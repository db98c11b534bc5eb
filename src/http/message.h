// Requests, responses and handlers: the system's own small HTTP model.
//
// Endpoints are plain functions of (ResponseWriter&, Request&), so tests call
// them in-process with a BufferedResponse and a Request built by
// Request::make(); the transport (server.h) fills the same types from a socket.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/error.h"

namespace http {

// Header fields in arrival order; names compare case-insensitively.
class Headers {
 public:
  // The first value of the field, or "" when absent.
  std::string Get(std::string_view name) const;
  std::vector<std::string> Values(std::string_view name) const;
  bool Has(std::string_view name) const;
  // Replaces every field of that name with one value.
  void Set(std::string_view name, std::string value);
  void Add(std::string_view name, std::string value);
  void Remove(std::string_view name);
  const std::vector<std::pair<std::string, std::string>>& All() const { return fields_; }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

bool EqualFold(std::string_view a, std::string_view b);

// The request body as a stream: read() fills up to n bytes and returns how
// many; 0 means the body has ended.
class BodyReader {
 public:
  virtual ~BodyReader() = default;
  virtual util::Result<size_t> Read(char* buf, size_t n) = 0;
};

// A body held in memory (tests, small internal requests).
class StringBody : public BodyReader {
 public:
  explicit StringBody(std::string data) : data_(std::move(data)) {}
  util::Result<size_t> Read(char* buf, size_t n) override;

 private:
  std::string data_;
  size_t pos_ = 0;
};

struct Request {
  std::string Method;    // "GET", "POST", ...
  std::string Target;    // as received: path and query, still encoded
  std::string Path;      // decoded path, e.g. "/api/products/7"
  std::string RawQuery;  // after '?', still encoded
  Headers HeaderFields;
  std::unique_ptr<BodyReader> Body;  // never null
  std::string RemoteAddr;

  // Set by the router: values of the matched pattern's {name} segments.
  std::map<std::string, std::string, std::less<>> PathValues;
  // Set by the access layer: the signed-in user of this request, if any.
  std::any User;

  std::string PathValue(std::string_view name) const;
  // Decoded values of a query parameter, in order; empty when absent.
  std::vector<std::string> QueryValues(std::string_view name) const;
  // The first value, or "" when absent.
  std::string Query(std::string_view name) const;
  bool HasQuery(std::string_view name) const;
  // The first cookie of that name, if the request carries one.
  std::optional<std::string> Cookie(std::string_view name) const;

  // A request as a test or an internal caller builds it.
  static Request Make(std::string method, std::string target, std::string body = "");
};

// A response body sent from a file as it is read, never held in memory
// (a database backup). `done` runs exactly once, after the last byte was
// sent (success) or when sending failed or never happened (the error): the
// owner removes the file and records the outcome there.
class FileBody {
 public:
  FileBody(std::string path, uint64_t size, std::function<void(const util::Status&)> done);
  FileBody(FileBody&& other) noexcept;
  FileBody& operator=(FileBody&&) = delete;
  FileBody(const FileBody&) = delete;
  ~FileBody();  // finish(an error) unless finished

  const std::string& Path() const { return path_; }
  uint64_t Size() const { return size_; }
  void Finish(const util::Status& outcome);

 private:
  std::string path_;
  uint64_t size_ = 0;
  std::function<void(const util::Status&)> done_;
};

class ResponseWriter {
 public:
  virtual ~ResponseWriter() = default;
  // Sends status 200 (or the one written) with the file as the body;
  // Content-Length is the body's size. Nothing may be written after it.
  virtual void SendFile(FileBody body) = 0;
  virtual Headers& Header() = 0;
  // Sends the status; only the first call counts.
  virtual void WriteHeader(int status) = 0;
  // Appends to the body (writing status 200 first if none was written).
  virtual void Write(std::string_view data) = 0;
  // The status written so far (200 before any).
  virtual int Status() const = 0;
};

// A response kept in memory until the handler returns; the transport sends
// it, tests read it.
class BufferedResponse : public ResponseWriter {
 public:
  Headers& Header() override { return headers_; }
  void WriteHeader(int status) override;
  void Write(std::string_view data) override;
  int Status() const override { return status_; }

  void SendFile(FileBody body) override;

  const Headers& HeaderFields() const { return headers_; }
  const std::string& Body() const { return body_; }
  // The file body, if the handler sent one (the transport streams it).
  std::optional<FileBody> TakeFile() { return std::exchange(file_, std::nullopt); }
  // Reads a file body into body() and finishes it (tests).
  void DrainFile();
  // Moves the body out (the transport sends it without a copy).
  std::string TakeBody() { return std::move(body_); }
  bool WroteHeader() const { return wrote_; }

 private:
  Headers headers_;
  std::string body_;
  std::optional<FileBody> file_;
  int status_ = 200;
  bool wrote_ = false;
};

using Handler = std::function<void(ResponseWriter&, Request&)>;

// Percent-decoding of a path ('+' stays '+') or a query component ('+' → ' ').
// Invalid escapes fail.
std::optional<std::string> UnescapePath(std::string_view s);
std::optional<std::string> UnescapeQuery(std::string_view s);

// Splits a target into (decoded path, raw query); nullopt for a bad escape.
std::optional<std::pair<std::string, std::string>> SplitTarget(std::string_view target);

// Text made safe inside HTML elements and quoted attributes: & < > " '
// become character references.
std::string HtmlEscape(std::string_view s);

// The standard reason phrase of a status ("Not Found").
std::string_view StatusText(int status);

}  // namespace http
