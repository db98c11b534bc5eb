// Serving the single-page interface compiled into the program.
//
// Every request that no API route takes comes here: a path naming a file or
// folder of the interface tree is served from it; any other path (the root,
// a client-side route such as "/journal") gets index.html, so the interface
// can route on its own. Paths are made canonical first, so no request can
// name anything outside the tree.
//
// Every answer forbids framing and sniffing: X-Frame-Options: DENY, a
// Content-Security-Policy with frame-ancestors 'none' that the built
// interface satisfies (scripts only from this origin's files; inline style
// attributes, data: and blob: images allowed), X-Content-Type-Options:
// nosniff, Referrer-Policy: same-origin.
#pragma once

#include <memory>

#include "http/message.h"
#include "http/static_files.h"
#include "util/embedded.h"

namespace web {

// The interface files built into this program (empty when it was built
// without the interface).
util::EmbeddedFiles InterfaceFiles();

// The handler over a tree; without "index.html" in the tree every request is
// answered 404 with a plain text naming the interface build command.
http::Handler Handler(std::shared_ptr<const http::FileTree> tree);

// "/" + path, cleaned, trailing slash removed, leading slash dropped:
// "/a/../b/" → "b"; "/" → "".
std::string CanonicalName(std::string_view path);

}  // namespace web
