// A consistent copy of the live database.
#include <algorithm>
#include <filesystem>

#include "store/files.h"
#include "store/sqlite_store.h"
#include "util/format.h"
#include "util/utf8.h"

namespace store {

util::Status SqliteStore::Backup(const std::string& destination) {
  if (util::TrimSpace(destination).empty()) return util::Error("резервная копия: пустой путь назначения");
  const std::string folder = std::filesystem::path(destination).parent_path().string();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return util::Errorf("резервная копия: каталог %s: %w", folder, util::Error(ec.message()));
  }
  // VACUUM INTO refuses an existing file.
  if (auto st = RemoveIfExists(destination); !st)
    return util::Errorf("резервная копия: не освободить %s: %w", destination, st.error());
  std::string target = destination;
  std::replace(target.begin(), target.end(), '\\', '/');
  auto vacuumOn = [&target](sqlite::Connection& c) -> util::Status {
    auto vacuum = c.Prepare("VACUUM INTO ?");
    if (!vacuum) return vacuum.error();
    return vacuum->Bind(1, target).Run();
  };
  std::string source = path_;
  std::replace(source.begin(), source.end(), '\\', '/');
  // A connection of its own, read-only: in WAL mode it reads one consistent
  // state of the database while the store's connection goes on serving
  // writes, so a copy of a large database holds up no other request.
  auto st = [&]() -> util::Status {
    if (source == ":memory:") return WithConn(vacuumOn);  // no file for a second connection
    if (!WithConn([](sqlite::Connection&) { return util::Status(); })) return util::Error(std::string(kClosedText));
    auto reader = sqlite::Connection::Open(source, sqlite::OpenMode::ReadOnly);
    if (!reader) return reader.error();
    util::Status ran = reader->Exec("PRAGMA busy_timeout = 5000");
    if (ran) ran = vacuumOn(*reader);
    util::Status closed = reader->Close();
    return ran ? closed : ran;
  }();
  if (!st) return util::Errorf("резервная копия %s: %w", destination, st.error());
  return {};
}

}  // namespace store
