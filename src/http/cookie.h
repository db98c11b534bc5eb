// Cookies: reading the Cookie header and writing Set-Cookie.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/message.h"

namespace http {

// name=value pairs of one Cookie header, in order; malformed pairs skipped,
// surrounding double quotes of a value removed.
std::vector<std::pair<std::string, std::string>> ParseCookieHeader(std::string_view header);

enum class SameSite { Unset, Lax, Strict, None };

struct Cookie {
  std::string Name;
  std::string Value;
  std::string Path;
  std::optional<int> MaxAge;  // seconds; 0 deletes the cookie at once
  bool HttpOnly = false;
  bool Secure = false;
  SameSite SameSitePolicy = SameSite::Unset;
};

// "name=value; Path=/; Max-Age=43200; HttpOnly; SameSite=Lax"
std::string FormatSetCookie(const Cookie& c);
// Adds a Set-Cookie header to the response.
void SetCookie(ResponseWriter& w, const Cookie& c);

}  // namespace http
