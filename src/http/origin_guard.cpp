#include "http/origin_guard.h"

#include <cctype>
#include <optional>
#include <string>

#include "http/router.h"
#include "http/texts.h"

namespace http {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "host[:port]" in lower case, without the scheme's default port.
std::string WithoutDefaultPort(std::string hostPort, std::string_view scheme) {
  std::string_view port = scheme == "https" ? ":443" : ":80";
  if (hostPort.ends_with(port) && hostPort.size() > port.size()) hostPort.resize(hostPort.size() - port.size());
  return hostPort;
}

// The origin's scheme and "host[:port]" (lower case); nullopt for anything
// else than "scheme://host[:port]" ("null" included).
std::optional<std::pair<std::string, std::string>> ParseOrigin(std::string_view origin) {
  size_t sep = origin.find("://");
  if (sep == std::string_view::npos || sep == 0) return std::nullopt;
  std::string scheme = Lower(origin.substr(0, sep));
  std::string hostPort = Lower(origin.substr(sep + 3));
  if (hostPort.empty() || hostPort.find_first_of("/?#@ ") != std::string::npos) return std::nullopt;
  return std::make_pair(std::move(scheme), std::move(hostPort));
}

bool IsSafeMethod(std::string_view m) { return m == "GET" || m == "HEAD" || m == "OPTIONS"; }

}  // namespace

bool CrossSiteWrite(const Request& r) {
  if (IsSafeMethod(r.Method)) return false;
  std::string path = CleanPath(r.Path);
  if (path != "/api" && !path.starts_with("/api/")) return false;
  std::vector<std::string> origins = r.HeaderFields.Values("Origin");
  if (origins.empty()) return false;
  std::string host = Lower(r.HeaderFields.Get("Host"));
  if (host.empty()) return true;
  for (const std::string& o : origins) {
    auto parsed = ParseOrigin(o);
    if (!parsed) return true;
    const auto& [scheme, hostPort] = *parsed;
    if (WithoutDefaultPort(hostPort, scheme) != WithoutDefaultPort(host, scheme)) return true;
  }
  return false;
}

Handler OriginGuard(Handler next) {
  return [next = std::move(next)](ResponseWriter& w, Request& r) {
    if (CrossSiteWrite(r)) {
      w.Header().Set("Content-Type", std::string(kJSONType));
      w.WriteHeader(403);
      w.Write(kCrossSiteBody);
      return;
    }
    next(w, r);
  };
}

}  // namespace http
