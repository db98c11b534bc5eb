#include "http/cookie.h"

#include "util/utf8.h"

namespace http {

std::vector<std::pair<std::string, std::string>> ParseCookieHeader(std::string_view header) {
  std::vector<std::pair<std::string, std::string>> out;
  while (!header.empty()) {
    size_t semi = header.find(';');
    std::string part = util::TrimSpace(header.substr(0, semi));
    header = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
    size_t eq = part.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    std::string name = part.substr(0, eq), value = part.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    out.emplace_back(std::move(name), std::move(value));
  }
  return out;
}

std::string FormatSetCookie(const Cookie& c) {
  std::string s = c.Name + "=" + c.Value;
  if (!c.Path.empty()) s += "; Path=" + c.Path;
  if (c.MaxAge) s += "; Max-Age=" + std::to_string(*c.MaxAge < 0 ? 0 : *c.MaxAge);
  if (c.HttpOnly) s += "; HttpOnly";
  if (c.Secure) s += "; Secure";
  switch (c.SameSitePolicy) {
    case SameSite::Lax:
      s += "; SameSite=Lax";
      break;
    case SameSite::Strict:
      s += "; SameSite=Strict";
      break;
    case SameSite::None:
      s += "; SameSite=None";
      break;
    case SameSite::Unset:
      break;
  }
  return s;
}

void SetCookie(ResponseWriter& w, const Cookie& c) { w.Header().Add("Set-Cookie", FormatSetCookie(c)); }

}  // namespace http
