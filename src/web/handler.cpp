#include "web/handler.h"

#include "http/router.h"

namespace web {

namespace {

constexpr std::string_view kNotBuilt =
    "Интерфейс не собран: в каталоге frontend выполните «npm ci && npm run build» "
    "(или scripts/build из корня проекта) и соберите программу заново.\n";

// What the built interface needs and no more: its scripts are module files
// under /assets (no inline script, no eval); React sets inline style
// attributes; charts draw on canvas and export data: URLs; the print window
// (about:blank, written by the page) inherits this policy, so its document
// carries styles and data: images but no scripts of its own.
constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
    "font-src 'self' data:; connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'; "
    "frame-ancestors 'none'";

void SetPageHeaders(http::ResponseWriter& w) {
  http::Headers& h = w.Header();
  h.Set("Content-Security-Policy", std::string(kContentSecurityPolicy));
  h.Set("X-Frame-Options", "DENY");
  h.Set("X-Content-Type-Options", "nosniff");
  h.Set("Referrer-Policy", "same-origin");
}

}  // namespace

std::string CanonicalName(std::string_view path) {
  std::string rooted = "/";
  rooted.append(path);
  std::string clean = http::CleanPath(rooted);
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean.substr(1);
}

http::Handler Handler(std::shared_ptr<const http::FileTree> tree) {
  return [tree](http::ResponseWriter& w, http::Request& r) {
    SetPageHeaders(w);
    const http::FileTree::File* index = tree->Find("index.html");
    if (index == nullptr) {
      w.Header().Set("Content-Type", "text/plain; charset=utf-8");
      w.WriteHeader(404);
      w.Write(kNotBuilt);
      return;
    }
    std::string name = CanonicalName(r.Path);
    if (!name.empty() && (tree->Find(name) != nullptr || tree->IsFolder(name))) {
      http::ServeTreeEntry(w, r, *tree, name);
      return;
    }
    w.Header().Set("Content-Type", "text/html; charset=utf-8");
    w.WriteHeader(200);
    w.Write(index->Data);
  };
}

}  // namespace web
