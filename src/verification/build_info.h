// What the build was: the program's version, the commit it was built from,
// the build type and the compiler (filled in when the build is configured).
#pragma once

#include <string_view>

namespace verification {

struct BuildInfo {
  std::string_view Version;
  std::string_view Commit;  // "неизвестен" outside a git checkout
  std::string_view BuildType;
  std::string_view Compiler;
};

const BuildInfo& Build();

}  // namespace verification
