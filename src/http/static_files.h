// Static file serving over an in-memory file tree.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.h"
#include "util/embedded.h"

namespace http {

// A read-only tree of files compiled into the program. Names are relative,
// '/'-separated ("index.html", "assets/app.js"); folders are implied by them.
class FileTree {
 public:
  explicit FileTree(util::EmbeddedFiles files);

  struct File {
    std::string_view Data;
    std::string Etag;  // strong validator derived from the content
  };
  const File* Find(std::string_view name) const;
  bool IsFolder(std::string_view name) const;
  // Direct children of a folder ("" is the root), folders with a trailing '/'.
  std::vector<std::string> List(std::string_view folder) const;

 private:
  std::map<std::string, File, std::less<>> files_;
};

// The Content-Type for a file name by its extension.
std::string ContentTypeFor(std::string_view name);

// Answers a GET or HEAD for one file: Content-Type by extension, ETag,
// Accept-Ranges; If-None-Match / If-Match preconditions (304 / 412); a single
// byte range (206 with Content-Range, 416 when unsatisfiable; If-Range
// honoured). Several ranges are answered with the whole file. A HEAD gets
// the GET's body too: the transport sends its length and drops it.
void ServeFile(ResponseWriter& w, const Request& r, std::string_view name, const FileTree::File& f);

// serveFile for a file of the tree, or a plain HTML listing for a folder.
void ServeTreeEntry(ResponseWriter& w, const Request& r, const FileTree& tree, std::string_view name);

}  // namespace http
