// Loads the window module that lies next to the program's executable. It is
// never unloaded: the toolkit keeps threads and handlers of its own.
#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "window/module.h"
#include "window/window.h"

namespace window {

util::Result<std::unique_ptr<Shell>> MakeShell() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return util::Error("не найден файл программы: " + ec.message());
  const std::string path = (exe.parent_path() / kModuleFile).string();
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();
    return util::Error("модуль окна " + path + " не загружен: " + (why != nullptr ? why : "неизвестная ошибка"));
  }
  auto make = reinterpret_cast<MakeShellFn>(dlsym(module, kModuleEntry));
  if (make == nullptr) return util::Error("модуль окна " + path + " без точки входа " + kModuleEntry);
  return std::unique_ptr<Shell>(make());
}

}  // namespace window
