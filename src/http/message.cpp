#include "http/message.h"

#include <fstream>
#include <iterator>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "http/cookie.h"

namespace http {

bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string Headers::Get(std::string_view name) const {
  for (const auto& [k, v] : fields_)
    if (EqualFold(k, name)) return v;
  return "";
}

std::vector<std::string> Headers::Values(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : fields_)
    if (EqualFold(k, name)) out.push_back(v);
  return out;
}

bool Headers::Has(std::string_view name) const {
  return std::any_of(fields_.begin(), fields_.end(), [&](const auto& f) { return EqualFold(f.first, name); });
}

void Headers::Set(std::string_view name, std::string value) {
  Remove(name);
  fields_.emplace_back(std::string(name), std::move(value));
}

void Headers::Add(std::string_view name, std::string value) {
  fields_.emplace_back(std::string(name), std::move(value));
}

void Headers::Remove(std::string_view name) {
  fields_.erase(std::remove_if(fields_.begin(), fields_.end(), [&](const auto& f) { return EqualFold(f.first, name); }),
                fields_.end());
}

util::Result<size_t> StringBody::Read(char* buf, size_t n) {
  size_t k = std::min(n, data_.size() - pos_);
  std::memcpy(buf, data_.data() + pos_, k);
  pos_ += k;
  return k;
}

std::string Request::PathValue(std::string_view name) const {
  auto it = PathValues.find(name);
  return it == PathValues.end() ? "" : it->second;
}

std::vector<std::string> Request::QueryValues(std::string_view name) const {
  std::vector<std::string> out;
  std::string_view q = RawQuery;
  while (!q.empty()) {
    size_t amp = q.find('&');
    std::string_view pair = q.substr(0, amp);
    q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    auto key = UnescapeQuery(pair.substr(0, eq));
    if (!key || *key != name) continue;
    auto value = UnescapeQuery(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    if (value) out.push_back(std::move(*value));
  }
  return out;
}

std::string Request::Query(std::string_view name) const {
  auto v = QueryValues(name);
  return v.empty() ? "" : v.front();
}

bool Request::HasQuery(std::string_view name) const { return !QueryValues(name).empty(); }

std::optional<std::string> Request::Cookie(std::string_view name) const {
  for (const std::string& line : HeaderFields.Values("Cookie"))
    for (const auto& [k, v] : ParseCookieHeader(line))
      if (k == name) return v;
  return std::nullopt;
}

Request Request::Make(std::string method, std::string target, std::string body) {
  Request r;
  r.Method = std::move(method);
  r.Target = std::move(target);
  auto split = SplitTarget(r.Target);
  if (split) {
    r.Path = std::move(split->first);
    r.RawQuery = std::move(split->second);
  } else {
    r.Path = r.Target;
  }
  r.Body = std::make_unique<StringBody>(std::move(body));
  r.RemoteAddr = "127.0.0.1:0";
  return r;
}

FileBody::FileBody(std::string path, uint64_t size, std::function<void(const util::Status&)> done)
    : path_(std::move(path)), size_(size), done_(std::move(done)) {}

FileBody::FileBody(FileBody&& other) noexcept
    : path_(std::move(other.path_)), size_(other.size_), done_(std::exchange(other.done_, nullptr)) {}

FileBody::~FileBody() { Finish(util::Error("ответ не отправлен")); }

void FileBody::Finish(const util::Status& outcome) {
  if (auto done = std::exchange(done_, nullptr)) done(outcome);
}

void BufferedResponse::SendFile(FileBody body) {
  if (!wrote_) WriteHeader(200);
  file_.emplace(std::move(body));
}

void BufferedResponse::DrainFile() {
  auto file = TakeFile();
  if (!file) return;
  std::ifstream in(file->Path(), std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return file->Finish(util::Error("чтение " + file->Path()));
  body_ += data;
  file->Finish({});
}

void BufferedResponse::WriteHeader(int status) {
  if (wrote_) return;
  wrote_ = true;
  status_ = status;
}

void BufferedResponse::Write(std::string_view data) {
  if (!wrote_) WriteHeader(200);
  body_.append(data);
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> Unescape(std::string_view s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      if (i + 2 >= s.size()) return std::nullopt;
      int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> UnescapePath(std::string_view s) { return Unescape(s, false); }
std::optional<std::string> UnescapeQuery(std::string_view s) { return Unescape(s, true); }

std::optional<std::pair<std::string, std::string>> SplitTarget(std::string_view target) {
  size_t q = target.find('?');
  std::string_view rawPath = target.substr(0, q);
  std::string rawQuery = q == std::string_view::npos ? "" : std::string(target.substr(q + 1));
  size_t hash = rawQuery.find('#');
  if (hash != std::string::npos) rawQuery.resize(hash);
  auto path = UnescapePath(rawPath);
  if (!path) return std::nullopt;
  return std::make_pair(std::move(*path), std::move(rawQuery));
}

std::string HtmlEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&#34;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string_view StatusText(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Request Entity Too Large";
    case 416:
      return "Requested Range Not Satisfiable";
    case 422:
      return "Unprocessable Entity";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

}  // namespace http
