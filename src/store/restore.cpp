#include "store/restore.h"

#include <charconv>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "store/files.h"
#include "store/migrate.h"
#include "util/clock.h"
#include "util/format.h"
#include "util/log.h"
#include "util/utf8.h"

namespace store {

namespace fs = std::filesystem;

util::Status (*detail::restoreMove)(const std::string& from, const std::string& to) = moveIfExists;
util::Result<std::unique_ptr<Store>> (*detail::openRestored)(const std::string& path) = [](const std::string& path) {
  return Store::Open(path);
};

namespace {

constexpr std::string_view kHeader{"SQLite format 3\0", 16};
const char* const kRequiredTables[] = {"schema_migrations", "users",    "instruments", "products", "operations",
                                       "characteristics",   "sessions", "protocols",   "config"};

std::string nowSeconds() { return std::to_string(static_cast<long long>(std::time(nullptr))); }

util::Error notBackup(std::string_view fmt, const std::string& a) {
  return util::errorf(fmt, util::Error(ErrNotBackup), a);
}

// Every applied migration is one this program has: a backup made by a
// newer program would not open here.
util::Status checkVersionsKnown(sqlite::Connection& c) {
  std::set<int64_t> known;
  for (const util::EmbeddedFile& f : migrationFiles()) {
    int64_t v = 0;
    std::from_chars(f.path.data(), f.path.data() + f.path.size(), v);
    known.insert(v);
  }
  auto st = c.prepare("SELECT version FROM schema_migrations ORDER BY version");
  if (!st) return util::errorf("%w: не читается журнал миграций: %v", util::Error(ErrNotBackup), st.error());
  for (;;) {
    auto step = st->step();
    if (!step) return util::errorf("%w: не читается журнал миграций: %v", util::Error(ErrNotBackup), step.error());
    if (*step == sqlite::Step::Done) return {};
    const int64_t v = st->column<int64_t>(0);
    if (!known.count(v)) {
      return util::errorf("%w: копия сделана более новой версией программы (миграция %d этой версии неизвестна)",
                          util::Error(ErrNotBackup), v);
    }
  }
}

// SQLite's own check of every page: a damaged file is refused before it
// could replace a working database.
util::Status checkIntegrity(sqlite::Connection& c) {
  auto st = c.prepare("PRAGMA integrity_check(1)");
  util::Result<sqlite::Step> step = st ? st->step() : util::Result<sqlite::Step>(st.error());
  if (!step) return util::errorf("%w: файл повреждён: %v", util::Error(ErrNotBackup), st ? step.error() : st.error());
  const std::string verdict = *step == sqlite::Step::Row ? st->column<std::string>(0) : "";
  if (verdict == "ok") return {};
  return notBackup("%w: файл повреждён (проверка целостности: %s)", verdict);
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
  if (auto st = checkVersionsKnown(c); !st) return st.error();
  if (auto st = checkIntegrity(c); !st) return st.error();
  return version;
}

// Each object that one shape has and the other has not (or has otherwise),
// named for the message: "таблица products".
std::string firstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const std::set<std::string> inA(a.begin(), a.end()), inB(b.begin(), b.end());
  std::string line;
  for (const auto& l : a)
    if (!inB.count(l)) {
      line = l;
      break;
    }
  if (line.empty())
    for (const auto& l : b)
      if (!inA.count(l)) {
        line = l;
        break;
      }
  const std::string head = line.substr(0, line.find(':'));
  const std::string type = head.substr(0, head.find(' '));
  const std::string name = head.substr(head.find(' ') + 1);
  static const std::pair<const char*, const char*> kTypes[] = {
      {"table", "таблица"}, {"index", "индекс"}, {"trigger", "триггер"}, {"view", "представление"}};
  for (const auto& [en, ru] : kTypes)
    if (type == en) return std::string(ru) + " " + name;
  return head;
}

// The schema of an empty database brought up to date: what every restored
// database must look like once migrated.
const util::Result<std::vector<std::string>>& referenceShape() {
  static const util::Result<std::vector<std::string>> shape = []() -> util::Result<std::vector<std::string>> {
    auto empty = Store::Open(":memory:");
    if (!empty) return empty.error();
    return (*empty)->SchemaShape();
  }();
  return shape;
}

// The open store (a migrated copy, or a restored database) has the schema
// of this program.
util::Status checkShape(Store& s) {
  const auto& reference = referenceShape();
  if (!reference) return util::errorf("файл восстановления: эталонная схема: %w", reference.error());
  auto shape = s.SchemaShape();
  if (!shape) return util::errorf("%w: файл не читается как база данных: %v", util::Error(ErrNotBackup), shape.error());
  if (*shape == *reference) return {};
  return notBackup("%w: схема данных не совпадает со схемой этой версии программы (%s)",
                   firstDifference(*shape, *reference));
}

// A copy of the file brought up to date by the migrations must have the
// schema of this program; the copy is removed again.
util::Status checkMigratedCopy(const std::string& path) {
  const std::string copy = path + ".check";
  auto cleanup = [&copy] {
    for (const char* side : {"", "-wal", "-shm"}) (void)removeIfExists(copy + side);
  };
  cleanup();
  if (auto st = copyFile(path, copy); !st) {
    cleanup();
    return util::errorf("файл восстановления: проверочная копия: %w", st.error());
  }
  util::Status verdict = [&copy]() -> util::Status {
    auto migrated = Store::Open(copy);
    if (!migrated) {
      return util::errorf("%w: копия не приводится к схеме этой версии программы: %v", util::Error(ErrNotBackup),
                          migrated.error());
    }
    util::Status shape = checkShape(**migrated);
    util::Status closed = (*migrated)->Close();
    if (!shape) return shape;
    if (!closed) return util::errorf("файл восстановления: проверочная копия: %w", closed.error());
    return {};
  }();
  cleanup();
  return verdict;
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

util::Result<bool> CancelPendingRestore(const std::string& dbPath) {
  const std::string staged = pendingRestorePath(dbPath);
  std::error_code ec;
  const bool removed = fs::remove(staged, ec);
  if (ec) return util::errorf("восстановление: не удалить %s: %w", staged, util::Error(ec.message()));
  return removed;
}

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
  if (auto st = checkMigratedCopy(path); !st) return st.error();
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

namespace {

// What applying found: whether a restore was applied, and where the
// database it replaced is kept ("" when there was none).
struct Applied {
  bool applied = false;
  std::string kept;
};

// Folds the journal of the working database into the file itself, so that
// the kept copy is whole in one file whatever step a start is killed at.
// A database that cannot be opened is left to the moves below.
void checkpoint(const std::string& p) {
  auto c = sqlite::Connection::open(p, sqlite::OpenMode::ReadWriteCreate);
  if (!c) return;
  if (auto st = c->exec("PRAGMA busy_timeout = 5000; PRAGMA wal_checkpoint(TRUNCATE)"); !st)
    util::logf("восстановление: журнал WAL не сведён в базу %s: %v", p, st.error());
  (void)c->close();
}

util::Result<Applied> applyPending(const std::string& p) {
  const std::string s = pendingRestorePath(p);
  if (!fileExists(s)) return Applied{};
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
    checkpoint(p);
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
  return Applied{true, fileExists(b) ? b : ""};
}

// The restored database would not open, migrate or has another schema: it
// is set aside as a rejected file and the kept database goes back to P.
util::Status rollBackStart(const std::string& p, const std::string& kept) {
  const std::string rejected = p + ".restore-rejected-" + nowSeconds();
  for (const char* side : {"", "-wal", "-shm"}) {
    if (auto st = detail::restoreMove(p + side, rejected + side); !st)
      return util::errorf("не убрать восстановленную базу: %w", st.error());
  }
  if (kept.empty()) return {};
  const std::string note = rollbackRestore(p, kept);
  if (!note.empty()) return util::Error("прежняя база не возвращена" + note);
  return {};
}

void record(Store& s, const RestoreOutcome& o) {
  if (auto st = RecordRestoreOutcome(s, o); !st) util::logf("восстановление: итог не записан: %v", st.error());
}

}  // namespace

util::Result<bool> ApplyPendingRestore(const std::string& p) {
  auto applied = applyPending(p);
  if (!applied) return applied.error();
  return applied->applied;
}

util::Status RecordRestoreOutcome(Store& s, const RestoreOutcome& o) {
  if (auto st = s.SetMeta(kMetaRestoreAt, o.at); !st) return st;
  if (auto st = s.SetMeta(kMetaRestoreOutcome, o.outcome); !st) return st;
  return s.SetMeta(kMetaRestoreReason, o.reason);
}

util::Result<std::optional<RestoreOutcome>> LastRestore(Store& s) {
  RestoreOutcome o;
  for (auto [key, field] : {std::pair{kMetaRestoreAt, &o.at}, std::pair{kMetaRestoreOutcome, &o.outcome},
                            std::pair{kMetaRestoreReason, &o.reason}}) {
    auto v = s.GetMeta(key);
    if (!v) return v.error();
    *field = std::move(*v);
  }
  if (o.outcome.empty()) return std::optional<RestoreOutcome>();
  return std::optional<RestoreOutcome>(std::move(o));
}

util::Result<std::unique_ptr<Store>> OpenStore(const std::string& dbPath) {
  auto applied = applyPending(dbPath);
  std::optional<RestoreOutcome> outcome;
  if (!applied) {
    if (!applied.error().is(ErrNotBackup)) return util::errorf("восстановление данных: %w", applied.error());
    util::logf("восстановление данных отклонено: %v", applied.error());
    outcome = RestoreOutcome{util::utcNow(), std::string(kRestoreRefused), applied.error().message()};
  } else if (applied->applied) {
    // The restored file passed the checks when it was staged and again just
    // now; should it still not open as this program's database, the plant
    // goes on with the data it had.
    auto opened = detail::openRestored(dbPath);
    util::Status usable = opened ? checkShape(**opened) : util::Status(opened.error());
    if (usable) {
      util::logf("данные восстановлены из загруженного файла (БД: %s); прежняя база сохранена рядом", dbPath);
      record(**opened, {util::utcNow(), std::string(kRestoreApplied), ""});
      return opened;
    }
    if (opened) (void)(*opened)->Close();
    if (auto st = rollBackStart(dbPath, applied->kept); !st)
      return util::errorf("восстановление данных: база из файла не открылась (%v); %w", usable.error(), st.error());
    util::logf("восстановление данных отменено: база из файла не открылась (%v) — работа продолжается с прежней базой",
               usable.error());
    outcome = RestoreOutcome{util::utcNow(), std::string(kRestoreRolledBack), usable.error().message()};
  }
  auto opened = Store::Open(dbPath);
  if (opened && outcome) record(**opened, *outcome);
  return opened;
}

}  // namespace store
