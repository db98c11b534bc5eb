#include "app/data_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;

app::Getenv EnvOf(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

class DataPath : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kvarta-path-XXXXXX";
    root = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

TEST_F(DataPath, SpcDbIsUsedUnchanged) {
  EXPECT_EQ(app::DbPath(EnvOf({{"SPC_DB", "C:\\data\\x.db"}, {"HOME", root}})), "C:\\data\\x.db");
}

TEST_F(DataPath, ConfigurationFolderGetsTheDataFolder) {
  std::string xdg = (root / "cfg").string();
  EXPECT_EQ(app::DbPath(EnvOf({{"SPC_DB", ""}, {"XDG_CONFIG_HOME", xdg}})), xdg + "/Kvarta/spc.db");
  struct stat st {};
  ASSERT_EQ(::stat((xdg + "/Kvarta").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(app::DbPath(EnvOf({{"HOME", root.string()}})), (root / ".config/Kvarta/spc.db").string());
}

TEST_F(DataPath, FallsBackToTheBareName) {
  // A file where the folder should be: it cannot be created.
  std::string blocker = (root / "file").string();
  std::FILE* f = std::fopen(blocker.c_str(), "w");
  std::fclose(f);
  EXPECT_EQ(app::DbPath(EnvOf({{"XDG_CONFIG_HOME", blocker}})), "spc.db");
  EXPECT_EQ(app::DbPath(EnvOf({})), "spc.db");
}

TEST(LanAddress, PortOrDefault) {
  EXPECT_EQ(app::LanAddress(EnvOf({{"PORT", "9090"}})), ":9090");
  EXPECT_EQ(app::LanAddress(EnvOf({{"PORT", ""}})), ":8080");
  EXPECT_EQ(app::LanAddress(EnvOf({})), ":8080");
}

}  // namespace
