// The installation part of the verification: what is installed (version,
// commit, build type, compiler, operating system, SQLite, schema version)
// and the SHA-256 of the program, the window module and the embedded
// interface compared with the build's manifest. A missing or damaged
// manifest, a file that differs from it or cannot be read is a problem of
// the report, never passed over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/embedded.h"
#include "util/error.h"
#include "verification/report.h"

namespace verification {

struct InstallationInputs {
  std::string Program;       // the running program's file
  std::string WindowModule;  // the window module's file
  std::string Manifest;      // the manifest's file
  util::EmbeddedFiles Interface;
  int64_t SchemaVersion = 0;
};

// The program's own files: /proc/self/exe, `moduleFile` beside it and
// "<program>.manifest". Fails when the program's file cannot be found.
util::Result<InstallationInputs> InstalledFiles(std::string_view moduleFile, util::EmbeddedFiles interface,
                                                int64_t schemaVersion);

Installation CheckInstallation(const InstallationInputs& in);

// "Debian GNU/Linux 12 (bookworm); Linux 6.1.0 x86_64": the distribution's
// name when it says it, then the kernel.
std::string OperatingSystem();

}  // namespace verification
