#include "verification/installation.h"

#include <sqlite3.h>
#include <sys/utsname.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "util/format.h"
#include "verification/build_info.h"
#include "verification/digest.h"
#include "verification/manifest.h"

namespace verification {

namespace fs = std::filesystem;

namespace {

// Checks one file against the manifest's checksum, adding its problem.
void CheckFile(Installation& out, std::string name, const util::Result<std::string>& actual,
               const std::optional<std::string>& expected, bool haveManifest) {
  FileCheck f;
  f.Name = std::move(name);
  f.Expected = expected;
  if (!actual) {
    out.Problems.push_back(util::Format("%s: %s", f.Name, actual.error().message()));
  } else {
    f.Sha256 = *actual;
    if (!expected) {
      if (haveManifest) out.Problems.push_back(util::Format("%s: нет строки в манифесте сборки", f.Name));
    } else if (*expected != *actual) {
      out.Problems.push_back(util::Format("%s: контрольная сумма не совпадает с манифестом сборки", f.Name));
    } else {
      f.Ok = true;
    }
  }
  out.Files.push_back(std::move(f));
}

}  // namespace

util::Result<InstallationInputs> InstalledFiles(std::string_view moduleFile, util::EmbeddedFiles interface,
                                                int64_t schemaVersion) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return util::Error("не найден файл программы: " + ec.message());
  InstallationInputs in;
  in.Program = exe.string();
  in.WindowModule = (exe.parent_path() / moduleFile).string();
  in.Manifest = exe.string() + ".manifest";
  in.Interface = interface;
  in.SchemaVersion = schemaVersion;
  return in;
}

std::string OperatingSystem() {
  std::string name;
  std::ifstream release("/etc/os-release");
  for (std::string line; std::getline(release, line);) {
    if (line.starts_with("PRETTY_NAME=")) {
      name = line.substr(12);
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    }
  }
  utsname u{};
  std::string kernel;
  if (uname(&u) == 0) kernel = util::Format("%s %s %s", u.sysname, u.release, u.machine);
  if (name.empty()) return kernel;
  return kernel.empty() ? name : name + "; " + kernel;
}

Installation CheckInstallation(const InstallationInputs& in) {
  Installation out;
  const BuildInfo& b = Build();
  out.Version = std::string(b.Version);
  out.Commit = std::string(b.Commit);
  out.BuildType = std::string(b.BuildType);
  out.Compiler = std::string(b.Compiler);
  out.OS = OperatingSystem();
  out.SQLiteVersion = sqlite3_libversion();
  out.SchemaVersion = in.SchemaVersion;
  out.Manifest = in.Manifest;

  Manifest m;
  bool haveManifest = false;
  std::ifstream file(in.Manifest, std::ios::binary);
  if (!file) {
    out.Problems.push_back(util::Format("манифест сборки не найден: %s", in.Manifest));
  } else {
    std::ostringstream text;
    text << file.rdbuf();
    auto parsed = ParseManifest(text.str());
    if (!parsed) {
      out.Problems.push_back(parsed.error().message());
    } else {
      m = *parsed;
      haveManifest = true;
    }
  }
  CheckFile(out, fs::path(in.Program).filename().string(), FileSha256Hex(in.Program), m.Program, haveManifest);
  CheckFile(out, fs::path(in.WindowModule).filename().string(), FileSha256Hex(in.WindowModule), m.Window, haveManifest);
  CheckFile(out, "встроенный интерфейс", TreeSha256Hex(in.Interface), m.Interface, haveManifest);
  return out;
}

}  // namespace verification
