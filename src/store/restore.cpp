#include "store/restore.h"

#include <ctime>
#include <filesystem>
#include <fstream>

#include "store/files.h"
#include "util/format.h"
#include "util/log.h"
#include "util/utf8.h"

namespace store {

namespace fs = std::filesystem;

util::Status (*detail::restoreMove)(const std::string& from, const std::string& to) = moveIfExists;

namespace {

constexpr std::string_view kHeader{"SQLite format 3\0", 16};
const char* const kRequiredTables[] = {"schema_migrations", "users",    "instruments", "products", "operations",
                                       "characteristics",   "sessions", "protocols",   "config"};

std::string nowSeconds() { return std::to_string(static_cast<long long>(std::time(nullptr))); }

util::Error notBackup(std::string_view fmt, const std::string& a) {
  return util::errorf(fmt, util::Error(ErrNotBackup), a);
}

// The checks on the open database (steps of ValidateBackup that need it).
util::Result<int64_t> checkTables(sqlite::Connection& c) {
  for (const char* table : kRequiredTables) {
    auto st = c.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    if (!st) return util::errorf("%w: файл не читается как база данных: %v", util::Error(ErrNotBackup), st.error());
    st->bind(1, std::string(table));
    auto step = st->step();
    if (!step) return util::errorf("%w: файл не читается как база данных: %v", util::Error(ErrNotBackup), step.error());
    if (*step == sqlite::Step::Done) return notBackup("%w: в файле нет таблицы %s", table);
  }
  auto st = c.prepare("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
  util::Result<sqlite::Step> step = st ? st->step() : util::Result<sqlite::Step>(st.error());
  if (!step) {
    return util::errorf("%w: не читается журнал миграций: %v", util::Error(ErrNotBackup),
                        st ? step.error() : st.error());
  }
  const int64_t version = st->column<int64_t>(0);
  if (version <= 0) return util::errorf("%w: журнал миграций пуст", util::Error(ErrNotBackup));
  return version;
}

// Puts the working database back from B after a failed restore; the note
// for the error message ("" when everything went back).
std::string rollbackRestore(const std::string& p, const std::string& b) {
  std::string failed;
  auto note = [&failed](const util::Status& st) {
    if (st) return;
    if (!failed.empty()) failed += "; ";
    failed += st.error().message();
  };
  note(detail::restoreMove(b, p));
  note(detail::restoreMove(b + "-wal", p + "-wal"));
  if (failed.empty()) return "";
  return " (откат неполон: " + failed + "; рабочая база лежит как " + b + ")";
}

}  // namespace

std::string pendingRestorePath(const std::string& dbPath) { return dbPath + ".restore-pending"; }

bool HasPendingRestore(const std::string& dbPath) { return fileExists(pendingRestorePath(dbPath)); }

util::Result<int64_t> ValidateBackup(const std::string& path) {
  std::error_code ec;
  auto status = fs::status(path, ec);
  if (ec) return util::errorf("файл восстановления: %w", util::Error(ec.message()));
  if (!fs::exists(status)) {
    return util::errorf("файл восстановления: %w",
                        util::Error(std::make_error_code(std::errc::no_such_file_or_directory).message()));
  }
  if (fs::is_directory(status)) return notBackup("%w: %s — это каталог", path);
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) return util::errorf("файл восстановления: %w", util::Error("не открыть " + path));
    char head[16];
    in.read(head, sizeof head);
    if (in.gcount() < 16) return util::errorf("%w: файл пуст или слишком мал", util::Error(ErrNotBackup));
    if (std::string_view(head, 16) != kHeader)
      return util::errorf("%w: неверная сигнатура файла", util::Error(ErrNotBackup));
  }
  const bool hadWal = fileExists(path + "-wal");
  const bool hadShm = fileExists(path + "-shm");
  auto conn = sqlite::Connection::open(path, sqlite::OpenMode::ReadOnly);
  if (!conn) return util::errorf("файл восстановления: %w", conn.error());

  util::Result<int64_t> result = 0;
  if (auto st = conn->exec("PRAGMA busy_timeout = 3000"); !st) {
    result = util::errorf("файл восстановления: %w", st.error());
  } else {
    result = checkTables(*conn);
  }
  // Whatever happened: close, and leave no side file that was not there.
  util::Status closed = conn->close();
  util::Status wal = hadWal ? util::Status() : removeIfExists(path + "-wal");
  util::Status shm = hadShm ? util::Status() : removeIfExists(path + "-shm");
  if (!result) return result;
  if (!closed) return util::errorf("файл восстановления: закрытие: %w", closed.error());
  if (!wal) return util::errorf("файл восстановления: уборка -wal: %w", wal.error());
  if (!shm) return util::errorf("файл восстановления: уборка -shm: %w", shm.error());
  return result;
}

util::Status StageRestore(const std::string& dbPath, const std::string& incoming) {
  if (util::trimSpace(dbPath).empty()) return util::Error("восстановление: не задан путь рабочей БД");
  if (auto v = ValidateBackup(incoming); !v) return v.error();
  const std::string folder = fs::path(dbPath).parent_path().string();
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return util::errorf("восстановление: каталог %s: %w", folder, util::Error(ec.message()));
  }
  const std::string staged = pendingRestorePath(dbPath);
  const std::string part = staged + ".part";
  if (auto st = removeIfExists(part); !st)
    return util::errorf("восстановление: не освободить %s: %w", part, st.error());
  if (auto st = copyFile(incoming, part); !st) {
    (void)removeIfExists(part);
    return util::errorf("восстановление: копирование файла: %w", st.error());
  }
  if (auto st = removeIfExists(staged); !st) {
    (void)removeIfExists(part);
    return util::errorf("восстановление: не освободить %s: %w", staged, st.error());
  }
  if (auto st = moveIfExists(part, staged); !st) {
    (void)removeIfExists(part);
    return util::errorf("восстановление: не поставить файл в очередь: %w", st.error());
  }
  return {};
}

util::Result<bool> ApplyPendingRestore(const std::string& p) {
  const std::string s = pendingRestorePath(p);
  if (!fileExists(s)) return false;
  const std::string seconds = nowSeconds();
  if (auto valid = ValidateBackup(s); !valid) {
    const std::string rejected = p + ".restore-rejected-" + seconds;
    if (auto moved = detail::restoreMove(s, rejected); !moved) {
      return util::errorf("восстановление отклонено (%v); файл не убран из очереди: %w", valid.error(), moved.error());
    }
    return util::errorf("восстановление отклонено, файл сохранён как %s: %w", rejected, valid.error());
  }
  const std::string b = p + ".bak-" + seconds;
  if (fileExists(p)) {
    if (auto st = detail::restoreMove(p, b); !st)
      return util::errorf("восстановление: не сохранить текущую базу как %s: %w", b, st.error());
    if (auto st = detail::restoreMove(p + "-wal", b + "-wal"); !st)
      return util::errorf("восстановление: не убрать журнал WAL: %w%s", st.error(), rollbackRestore(p, b));
    if (auto st = removeIfExists(p + "-shm"); !st)
      return util::errorf("восстановление: не удалить %s-shm: %w%s", p, st.error(), rollbackRestore(p, b));
  } else {
    if (auto st = removeIfExists(p + "-wal"); !st)
      return util::errorf("восстановление: не удалить осиротевший %s-wal: %w", p, st.error());
    if (auto st = removeIfExists(p + "-shm"); !st)
      return util::errorf("восстановление: не удалить осиротевший %s-shm: %w", p, st.error());
  }
  for (const char* side : {"-wal", "-shm"}) {
    if (auto st = removeIfExists(s + side); !st)
      return util::errorf("восстановление: уборка очереди: %w%s", st.error(), rollbackRestore(p, b));
  }
  if (auto st = detail::restoreMove(s, p); !st)
    return util::errorf("восстановление: не поставить файл на место: %w%s", st.error(), rollbackRestore(p, b));
  return true;
}

util::Result<std::unique_ptr<Store>> OpenStore(const std::string& dbPath) {
  auto applied = ApplyPendingRestore(dbPath);
  if (!applied) {
    if (!applied.error().is(ErrNotBackup)) return util::errorf("восстановление данных: %w", applied.error());
    util::logf("восстановление данных отклонено: %v", applied.error());
  } else if (*applied) {
    util::logf("данные восстановлены из загруженного файла (БД: %s); прежняя база сохранена рядом", dbPath);
  }
  return Store::Open(dbPath);
}

}  // namespace store
