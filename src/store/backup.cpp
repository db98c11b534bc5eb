// A consistent copy of the live database.
#include <algorithm>
#include <filesystem>

#include "store/files.h"
#include "store/store.h"
#include "util/format.h"
#include "util/utf8.h"

namespace store {

util::Status Store::Backup(const std::string& destination) {
  if (util::trimSpace(destination).empty()) return util::Error("резервная копия: пустой путь назначения");
  const std::string folder = std::filesystem::path(destination).parent_path().string();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return util::errorf("резервная копия: каталог %s: %w", folder, util::Error(ec.message()));
  }
  // VACUUM INTO refuses an existing file.
  if (auto st = removeIfExists(destination); !st)
    return util::errorf("резервная копия: не освободить %s: %w", destination, st.error());
  std::string target = destination;
  std::replace(target.begin(), target.end(), '\\', '/');
  auto st = withConn([&target](sqlite::Connection& c) -> util::Status {
    auto vacuum = c.prepare("VACUUM INTO ?");
    if (!vacuum) return vacuum.error();
    return vacuum->bind(1, target).run();
  });
  if (!st) return util::errorf("резервная копия %s: %w", destination, st.error());
  return {};
}

}  // namespace store
