// `kvarta --verify` on the real program: it passes as built, and fails with
// the reason when the manifest beside it is missing or does not match.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct Outcome {
  int ExitCode = -1;
  std::string Out;
};

// Runs `program --verify` on a fresh database in `dir`; standard output and
// the log together.
Outcome Verify(const fs::path& program, const fs::path& dir) {
  const std::string cmd = "SPC_DB='" + (dir / "verify.db").string() + "' HOME='" + dir.string() + "' '" +
                          program.string() + "' --verify 2>&1";
  Outcome o;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return o;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) o.Out.append(buf, n);
  const int status = pclose(p);
  o.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

class VerifyCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // Beside the build, so the program can be linked rather than copied.
    dir = fs::path(KVARTA_BUILD_DIR) / ("verify-test-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "copy");
  }
  void TearDown() override { fs::remove_all(dir); }

  // The program and its window module in a folder of their own.
  fs::path InstallCopy() {
    const fs::path built(KVARTA_BINARY);
    for (const char* name : {"kvarta", "kvarta-window.so"})
      fs::create_hard_link(built.parent_path() / name, dir / "copy" / name);
    return dir / "copy" / "kvarta";
  }

  fs::path dir;
};

TEST_F(VerifyCommand, BuiltProgramPassesAndKeepsTheReport) {
  const Outcome o = Verify(KVARTA_BINARY, dir);
  EXPECT_EQ(o.ExitCode, 0) << o.Out;
  EXPECT_THAT(o.Out, HasSubstr("проверка расчётов — ПРОЙДЕНА"));
  EXPECT_THAT(o.Out, HasSubstr("SHA-256 отчёта: "));
}

TEST_F(VerifyCommand, MissingOrAlteredManifestFailsWithTheReason) {
  const fs::path program = InstallCopy();
  Outcome o = Verify(program, dir);
  EXPECT_EQ(o.ExitCode, 1);
  EXPECT_THAT(o.Out, HasSubstr("манифест сборки не найден: " + program.string() + ".manifest"));

  // The build's manifest with the program's checksum changed.
  std::ifstream in(std::string(KVARTA_BINARY) + ".manifest");
  std::stringstream text;
  text << in.rdbuf();
  std::string manifest = text.str();
  const size_t at = manifest.find("program ") + 8;
  manifest[at] = manifest[at] == '0' ? '1' : '0';
  std::ofstream(program.string() + ".manifest") << manifest;
  o = Verify(program, dir);
  EXPECT_EQ(o.ExitCode, 1);
  EXPECT_THAT(o.Out, HasSubstr("kvarta: контрольная сумма не совпадает с манифестом сборки"));
  EXPECT_THAT(o.Out, HasSubstr("проверка расчётов — НЕ ПРОЙДЕНА"));
}

}  // namespace
