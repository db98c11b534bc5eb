// The build's manifest (written beside the program by the build,
// tools/write_manifest.cmake): the SHA-256 of the program file, the window
// module and the embedded interface.
//
//   kvarta-manifest 1
//   program <sha256> <file>
//   window <sha256> <file>
//   interface <sha256>
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace verification {

struct Manifest {
  std::optional<std::string> Program;
  std::optional<std::string> Window;
  std::optional<std::string> Interface;
};

// Fails ("манифест сборки повреждён: …") on a wrong first line, a line of
// another form, a checksum that is not 64 lowercase hexadecimal characters
// and a key given twice. A key left out is absent in the result.
util::Result<Manifest> ParseManifest(std::string_view text);

}  // namespace verification
