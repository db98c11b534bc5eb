#include "app/data_path.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "util/log.h"

namespace app {

namespace fs = std::filesystem;

Getenv ProcessEnv() {
  return [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  };
}

namespace {

// The user's configuration folder, as the desktop conventions define it.
std::optional<fs::path> ConfigFolder(const Getenv& env) {
  if (auto xdg = env("XDG_CONFIG_HOME"); xdg && !xdg->empty() && fs::path(*xdg).is_absolute()) return fs::path(*xdg);
  if (auto home = env("HOME"); home && !home->empty()) return fs::path(*home) / ".config";
  return std::nullopt;
}

}  // namespace

std::string DbPath(const Getenv& env) {
  if (auto db = env("SPC_DB"); db && !db->empty()) return *db;
  auto base = ConfigFolder(env);
  if (!base) return "spc.db";
  fs::path folder = *base / "Kvarta";
  std::error_code ec;
  bool created = fs::create_directories(folder, ec);
  if (!ec && created) {
    // A new data folder is 0755: readable by all, written by its owner only.
    fs::permissions(folder,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    fs::perm_options::replace, ec);
    ec.clear();
  }
  if (ec || !fs::is_directory(folder)) {
    util::Logf("каталог данных %s: %v — БД рядом с бинарём", folder.string(),
               ec ? ec.message() : std::string("не является каталогом"));
    return "spc.db";
  }
  return (folder / "spc.db").string();
}

std::string WindowStoragePath(const Getenv& env) {
  auto base = ConfigFolder(env);
  return base ? (*base / "Kvarta" / "window").string() : std::string();
}

std::string LanAddress(const Getenv& env) {
  if (auto port = env("PORT"); port && !port->empty()) return ":" + *port;
  return ":8080";
}

}  // namespace app
