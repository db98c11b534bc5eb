// Files compiled into the program (the interface tree, SQL migrations).
// The generator in tools/embed writes a function returning the sorted list.
#pragma once

#include <span>
#include <string_view>

namespace util {

struct EmbeddedFile {
  std::string_view Path;  // relative, '/'-separated, e.g. "assets/index.js"
  std::string_view Data;
};

using EmbeddedFiles = std::span<const EmbeddedFile>;

}  // namespace util
