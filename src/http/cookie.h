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
std::vector<std::pair<std::string, std::string>> parseCookieHeader(std::string_view header);

enum class SameSite { Unset, Lax, Strict, None };

struct Cookie {
  std::string name;
  std::string value;
  std::string path;
  std::optional<int> maxAge;  // seconds; 0 deletes the cookie at once
  bool httpOnly = false;
  bool secure = false;
  SameSite sameSite = SameSite::Unset;
};

// "name=value; Path=/; Max-Age=43200; HttpOnly; SameSite=Lax"
std::string formatSetCookie(const Cookie& c);
// Adds a Set-Cookie header to the response.
void setCookie(ResponseWriter& w, const Cookie& c);

}  // namespace http
