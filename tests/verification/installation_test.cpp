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

void Write(const std::string& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

util::EmbeddedFiles InterfaceFiles() {
  static const util::EmbeddedFile kFiles[] = {{"assets/app.js", "console.log(1)"}, {"index.html", "<!doctype html>"}};
  return kFiles;
}

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    in.Program = dir.File("kvarta");
    in.WindowModule = dir.File("kvarta-window.so");
    in.Manifest = dir.File("kvarta.manifest");
    in.Interface = InterfaceFiles();
    in.SchemaVersion = 14;
    Write(in.Program, "program bytes");
    Write(in.WindowModule, "module bytes");
  }

  std::string Sha(std::string_view bytes) { return *Sha256Hex(bytes); }

  // The manifest the build would write for the files above.
  std::string GoodManifest() {
    return "kvarta-manifest 1\nprogram " + Sha("program bytes") + " kvarta\nwindow " + Sha("module bytes") +
           " kvarta-window.so\ninterface " + *TreeSha256Hex(InterfaceFiles()) + "\n";
  }

  store::testing::TempDir dir;
  InstallationInputs in;
};

TEST_F(Installed, MatchingFilesGiveNoProblem) {
  Write(in.Manifest, GoodManifest());
  const Installation s = CheckInstallation(in);
  EXPECT_TRUE(s.Problems.empty()) << s.Problems.front();
  ASSERT_EQ(s.Files.size(), 3u);
  for (const FileCheck& f : s.Files) EXPECT_TRUE(f.Ok) << f.Name;
  EXPECT_EQ(s.Files[0].Name, "kvarta");
  EXPECT_EQ(s.Files[0].Sha256, Sha("program bytes"));
  EXPECT_EQ(s.SchemaVersion, 14);
  EXPECT_FALSE(s.SQLiteVersion.empty());
  EXPECT_FALSE(s.Version.empty());
}

TEST_F(Installed, EveryMismatchIsAProblem) {
  const std::string good = GoodManifest();
  const auto replaced = [&](std::string_view from, std::string_view to) {
    std::string t = good;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  const std::string other = Sha("other");
  struct Row {
    const char* What;
    std::optional<std::string> Manifest;  // absent: no manifest file
    std::vector<std::string> Problems;
  } rows[] = {
      {"no manifest", std::nullopt, {"манифест сборки не найден: " + in.Manifest}},
      {"wrong first line",
       replaced("kvarta-manifest 1", "manifest"),
       {"манифест сборки повреждён: нет строки «kvarta-manifest 1»"}},
      {"short checksum",
       replaced(Sha("module bytes"), "abc"),
       {"манифест сборки повреждён: строка 3 «window abc kvarta-window.so»"}},
      {"program altered",
       replaced(Sha("program bytes"), other),
       {"kvarta: контрольная сумма не совпадает с манифестом сборки"}},
      {"interface line missing",
       good.substr(0, good.find("interface")),
       {"встроенный интерфейс: нет строки в манифесте сборки"}},
      {"key twice", good + "window " + other + " x\n", {"манифест сборки повреждён: строка 5 повторяет «window»"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    std::remove(in.Manifest.c_str());
    if (row.Manifest) Write(in.Manifest, *row.Manifest);
    const Installation s = CheckInstallation(in);
    EXPECT_EQ(s.Problems, row.Problems);
  }
  // A file that cannot be read: its own problem, no checksum.
  Write(in.Manifest, good);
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
  Write(ui + "/index.html", "<!doctype html>");
  Write(ui + "/assets/app.js", "console.log(1)");
  Write(dir.File("exe"), "x");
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
  EXPECT_EQ(m->Interface, *TreeSha256Hex(InterfaceFiles()));
  EXPECT_EQ(m->Program, *Sha256Hex("x"));
}

}  // namespace
}  // namespace verification
