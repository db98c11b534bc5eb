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

void setPageHeaders(http::ResponseWriter& w) {
  http::Headers& h = w.header();
  h.set("Content-Security-Policy", std::string(kContentSecurityPolicy));
  h.set("X-Frame-Options", "DENY");
  h.set("X-Content-Type-Options", "nosniff");
  h.set("Referrer-Policy", "same-origin");
}

}  // namespace

std::string canonicalName(std::string_view path) {
  std::string rooted = "/";
  rooted.append(path);
  std::string clean = http::cleanPath(rooted);
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean.substr(1);
}

http::Handler Handler(std::shared_ptr<const http::FileTree> tree) {
  return [tree](http::ResponseWriter& w, http::Request& r) {
    setPageHeaders(w);
    const http::FileTree::File* index = tree->file("index.html");
    if (index == nullptr) {
      w.header().set("Content-Type", "text/plain; charset=utf-8");
      w.writeHeader(404);
      w.write(kNotBuilt);
      return;
    }
    std::string name = canonicalName(r.path);
    if (!name.empty() && (tree->file(name) != nullptr || tree->isFolder(name))) {
      http::serveTreeEntry(w, r, *tree, name);
      return;
    }
    w.header().set("Content-Type", "text/html; charset=utf-8");
    w.writeHeader(200);
    w.write(index->data);
  };
}

}  // namespace web
