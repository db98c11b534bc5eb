// The installation part: the program, the window module and the embedded
// interface against the build's manifest. A missing or damaged manifest and
// a file that differs from it are problems of the report.
#include "verification/installation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "store/store_testing.h"
#include "verification/digest.h"
#include "verification/manifest.h"

namespace verification {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

void write(const std::string& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

util::EmbeddedFiles interfaceFiles() {
  static const util::EmbeddedFile kFiles[] = {{"assets/app.js", "console.log(1)"}, {"index.html", "<!doctype html>"}};
  return kFiles;
}

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    in.Program = dir.File("kvarta");
    in.WindowModule = dir.File("kvarta-window.so");
    in.Manifest = dir.File("kvarta.manifest");
    in.Interface = interfaceFiles();
    in.SchemaVersion = 14;
    write(in.Program, "program bytes");
    write(in.WindowModule, "module bytes");
  }

  std::string sha(std::string_view bytes) { return *Sha256Hex(bytes); }

  // The manifest the build would write for the files above.
  std::string goodManifest() {
    return "kvarta-manifest 1\nprogram " + sha("program bytes") + " kvarta\nwindow " + sha("module bytes") +
           " kvarta-window.so\ninterface " + *TreeSha256Hex(interfaceFiles()) + "\n";
  }

  store::testing::TempDir dir;
  InstallationInputs in;
};

TEST_F(Installed, MatchingFilesGiveNoProblem) {
  write(in.Manifest, goodManifest());
  const Installation s = CheckInstallation(in);
  EXPECT_TRUE(s.Problems.empty()) << s.Problems.front();
  ASSERT_EQ(s.Files.size(), 3u);
  for (const FileCheck& f : s.Files) EXPECT_TRUE(f.Ok) << f.Name;
  EXPECT_EQ(s.Files[0].Name, "kvarta");
  EXPECT_EQ(s.Files[0].Sha256, sha("program bytes"));
  EXPECT_EQ(s.SchemaVersion, 14);
  EXPECT_FALSE(s.SQLiteVersion.empty());
  EXPECT_FALSE(s.Version.empty());
}

TEST_F(Installed, EveryMismatchIsAProblem) {
  const std::string good = goodManifest();
  const auto replaced = [&](std::string_view from, std::string_view to) {
    std::string t = good;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  const std::string other = sha("other");
  struct Row {
    const char* what;
    std::optional<std::string> manifest;  // absent: no manifest file
    std::vector<std::string> problems;
  } rows[] = {
      {"no manifest", std::nullopt, {"манифест сборки не найден: " + in.Manifest}},
      {"wrong first line",
       replaced("kvarta-manifest 1", "manifest"),
       {"манифест сборки повреждён: нет строки «kvarta-manifest 1»"}},
      {"short checksum",
       replaced(sha("module bytes"), "abc"),
       {"манифест сборки повреждён: строка 3 «window abc kvarta-window.so»"}},
      {"program altered",
       replaced(sha("program bytes"), other),
       {"kvarta: контрольная сумма не совпадает с манифестом сборки"}},
      {"interface line missing",
       good.substr(0, good.find("interface")),
       {"встроенный интерфейс: нет строки в манифесте сборки"}},
      {"key twice", good + "window " + other + " x\n", {"манифест сборки повреждён: строка 5 повторяет «window»"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::remove(in.Manifest.c_str());
    if (row.manifest) write(in.Manifest, *row.manifest);
    const Installation s = CheckInstallation(in);
    EXPECT_EQ(s.Problems, row.problems);
  }
  // A file that cannot be read: its own problem, no checksum.
  write(in.Manifest, good);
  in.WindowModule = dir.File("missing.so");
  const Installation s = CheckInstallation(in);
  ASSERT_EQ(s.Problems.size(), 1u);
  EXPECT_THAT(s.Problems[0], HasSubstr("missing.so не прочитан"));
  EXPECT_EQ(s.Files[1].Sha256, "");
  EXPECT_FALSE(s.Files[1].Ok);
}

// The build writes the interface's checksum in CMake; the program takes it
// over the embedded files: both must agree.
TEST(TreeSha256Hex, AgreesWithTheBuildsManifestWriter) {
  store::testing::TempDir dir;
  const std::string ui = dir.File("ui");
  std::filesystem::create_directories(ui + "/assets");
  write(ui + "/index.html", "<!doctype html>");
  write(ui + "/assets/app.js", "console.log(1)");
  write(dir.File("exe"), "x");
  const std::string out = dir.File("out.manifest");
  const std::string cmd = std::string("\"") + KVARTA_CMAKE + "\" -DEXE=" + dir.File("exe") +
                          " -DMODULE=" + dir.File("exe") + " -DUI_DIR=" + ui + " -DOUT=" + out + " -P \"" +
                          KVARTA_MANIFEST_SCRIPT + "\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream f(out);
  std::stringstream text;
  text << f.rdbuf();
  auto m = ParseManifest(text.str());
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->Interface, *TreeSha256Hex(interfaceFiles()));
  EXPECT_EQ(m->Program, *Sha256Hex("x"));
}

}  // namespace
}  // namespace verification
