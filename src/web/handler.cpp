#include "web/handler.h"

#include "http/router.h"

namespace web {

namespace {

constexpr std::string_view kNotBuilt =
    "Интерфейс не собран: в каталоге frontend выполните «npm ci && npm run build» "
    "(или scripts/build из корня проекта) и соберите программу заново.\n";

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
