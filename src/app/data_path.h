// Where the database lives.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace app {

// Reads an environment variable; nullopt when unset.
using Getenv = std::function<std::optional<std::string>(const char*)>;
Getenv ProcessEnv();

// The database path: SPC_DB when set and not empty, used unchanged;
// otherwise <configuration folder>/Kvarta/spc.db, the data folder created
// (0755, with parents). The configuration folder is $XDG_CONFIG_HOME when it
// is an absolute path, else $HOME/.config. If the data folder cannot be
// created: the log line "каталог данных %s: %v — БД рядом с бинарём" and the
// bare name "spc.db"; with no configuration folder known: "spc.db" silently.
std::string DbPath(const Getenv& env);

// Where the window's web view keeps cookies and local storage:
// <configuration folder>/Kvarta/window; empty when no configuration folder
// is known (the window then keeps nothing between runs).
std::string WindowStoragePath(const Getenv& env);

// The LAN listener address: ":" + PORT when set and not empty, else ":8080".
std::string LanAddress(const Getenv& env);

}  // namespace app
