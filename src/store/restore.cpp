/*
 * Replaces the SQLite database with an uploaded backup in two phases. StageRestore validates the
 * file and copies it beside the database as a pending file. On the next start, OpenStore applies
 * it: the working database is checkpointed, kept as a timestamped .bak, and the pending file takes
 * its place; if the result will not open or has another schema, the kept database is put back.
 * ValidateBackup checks the header, required tables, known migrations and integrity, then migrates
 * a scratch copy and compares its schema with a freshly migrated empty database. Each outcome is
 * stored in the store's meta keys and read back by LastRestore.
 */
#include "store/restore.h"

#include <charconv>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "store/files.h"
#include "store/migrate.h"
#include "store/sqlite_store.h"
#include "util/clock.h"
#include "util/format.h"
#include "util/log.h"
#include "util/utf8.h"

namespace store {

namespace fs = std::filesystem;

// The move and the reopen go through function pointers so they can be replaced. By default they
// are MoveIfExists and Store::Open.
util::Status (*detail::restoreMove)(const std::string& from, const std::string& to) = MoveIfExists;
util::Result<std::unique_ptr<Store>> (*detail::openRestored)(const std::string& path) = [](const std::string& path) {
  return Store::Open(path);
};

namespace {

// The 16-byte header a SQLite 3 database file begins with. The explicit length keeps its trailing
// NUL inside the view.
constexpr std::string_view kHeader{"SQLite format 3\0", 16};
// A file lacking any one of these tables is refused as a backup.
const char* const kRequiredTables[] = {"schema_migrations", "users",    "instruments", "products", "operations",
                                       "characteristics",   "sessions", "protocols",   "config"};

// Seconds since the epoch as text, used as the suffix of .bak- and .restore-rejected- names.
std::string NowSeconds() { return std::to_string(static_cast<long long>(std::time(nullptr))); }

util::Error NotBackup(std::string_view fmt, const std::string& a) {
  return util::Errorf(fmt, util::Error(ErrNotBackup), a);
}

// Every applied migration is one this program has: a backup made by a
// newer program would not open here.
util::Status CheckVersionsKnown(sqlite::Connection& c) {
  // Versions are parsed from the leading digits of each embedded migration path, since from_chars
  // stops at the first non-digit: "0007_x.sql" gives 7. A path with no leading digits leaves 0.
  std::set<int64_t> known;
  for (const util::EmbeddedFile& f : MigrationFiles()) {
    int64_t v = 0;
    std::from_chars(f.Path.data(), f.Path.data() + f.Path.size(), v);
    known.insert(v);
  }
  auto st = c.Prepare("SELECT version FROM schema_migrations ORDER BY version");
  if (!st) return util::Errorf("%w: не читается журнал миграций: %v", util::Error(ErrNotBackup), st.error());
  for (;;) {
    auto step = st->Next();
    if (!step) return util::Errorf("%w: не читается журнал миграций: %v", util::Error(ErrNotBackup), step.error());
    if (*step == sqlite::Step::Done) return {};
    const int64_t v = st->Column<int64_t>(0);
    // The first recorded version this program lacks refuses the file, and the message names it.
    if (!known.count(v)) {
      return util::Errorf("%w: копия сделана более новой версией программы (миграция %d этой версии неизвестна)",
                          util::Error(ErrNotBackup), v);
    }
  }
}

// SQLite's own check of every page: a damaged file is refused before it
// could replace a working database.
util::Status CheckIntegrity(sqlite::Connection& c) {
  // integrity_check(1) reports at most one problem. Only the verdict "ok" passes, and no row at
  // all gives an empty verdict, which also refuses the file.
  auto st = c.Prepare("PRAGMA integrity_check(1)");
  // A failed Prepare is carried into step so that one test covers both failures. The message then
  // takes the error from whichever call failed.
  util::Result<sqlite::Step> step = st ? st->Next() : util::Result<sqlite::Step>(st.error());
  if (!step) return util::Errorf("%w: файл повреждён: %v", util::Error(ErrNotBackup), st ? step.error() : st.error());
  const std::string verdict = *step == sqlite::Step::Row ? st->Column<std::string>(0) : "";
  if (verdict == "ok") return {};
  return NotBackup("%w: файл повреждён (проверка целостности: %s)", verdict);
}

// The checks on the open database (steps of ValidateBackup that need it).
util::Result<int64_t> CheckTables(sqlite::Connection& c) {
  // Stops at the first missing table and names it.
  for (const char* table : kRequiredTables) {
    auto st = c.Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    if (!st) return util::Errorf("%w: файл не читается как база данных: %v", util::Error(ErrNotBackup), st.error());
    st->Bind(1, std::string(table));
    auto step = st->Next();
    if (!step) return util::Errorf("%w: файл не читается как база данных: %v", util::Error(ErrNotBackup), step.error());
    if (*step == sqlite::Step::Done) return NotBackup("%w: в файле нет таблицы %s", table);
  }
  auto st = c.Prepare("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
  util::Result<sqlite::Step> step = st ? st->Next() : util::Result<sqlite::Step>(st.error());
  if (!step) {
    return util::Errorf("%w: не читается журнал миграций: %v", util::Error(ErrNotBackup),
                        st ? step.error() : st.error());
  }
  const int64_t version = st->Column<int64_t>(0);
  // COALESCE turns an empty migration journal into 0, so a file with no recorded migration is
  // refused.
  if (version <= 0) return util::Errorf("%w: журнал миграций пуст", util::Error(ErrNotBackup));
  if (auto st = CheckVersionsKnown(c); !st) return st.error();
  if (auto st = CheckIntegrity(c); !st) return st.error();
  return version;
}

// Each object that one shape has and the other has not (or has otherwise),
// named for the message: "таблица products".
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Shape lines read "type name: definition". The first line of a that b lacks is taken, or else
  // the first line of b that a lacks. The text before ':' is split at its first space, and known
  // types are translated: "table products: …" becomes "таблица products". When no line differs, ""
  // is returned.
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
const util::Result<std::vector<std::string>>& ReferenceShape() {
  // Built once per process, on first use, from an in-memory store. An error is cached as well, so
  // a failed build is not retried.
  static const util::Result<std::vector<std::string>> shape = []() -> util::Result<std::vector<std::string>> {
    auto empty = SqliteStore::Open(":memory:");
    if (!empty) return empty.error();
    return (*empty)->SchemaShape();
  }();
  return shape;
}

// The open store (a migrated copy, or a restored database) has the schema
// of this program.
util::Status CheckShape(Store& s) {
  const auto& reference = ReferenceShape();
  if (!reference) return util::Errorf("файл восстановления: эталонная схема: %w", reference.error());
  auto shape = s.SchemaShape();
  if (!shape) return util::Errorf("%w: файл не читается как база данных: %v", util::Error(ErrNotBackup), shape.error());
  // The whole vectors are compared, order included.
  if (*shape == *reference) return {};
  return NotBackup("%w: схема данных не совпадает со схемой этой версии программы (%s)",
                   FirstDifference(*shape, *reference));
}

// A copy of the file brought up to date by the migrations must have the
// schema of this program; the copy is removed again.
util::Status CheckMigratedCopy(const std::string& path) {
  // The scratch copy is "<path>.check". cleanup removes it with its -wal and -shm before copying
  // (clearing any leftover), after a failed copy and after the check, ignoring removal errors.
  const std::string copy = path + ".check";
  auto cleanup = [&copy] {
    for (const char* side : {"", "-wal", "-shm"}) (void)RemoveIfExists(copy + side);
  };
  cleanup();
  if (auto st = CopyFile(path, copy); !st) {
    cleanup();
    return util::Errorf("файл восстановления: проверочная копия: %w", st.error());
  }
  // Opening the copy with SqliteStore::Open migrates the copy, not the uploaded file. The store is
  // closed before cleanup so its files can be removed, and a schema mismatch is reported ahead of
  // a close failure.
  util::Status verdict = [&copy]() -> util::Status {
    auto migrated = SqliteStore::Open(copy);
    if (!migrated) {
      return util::Errorf("%w: копия не приводится к схеме этой версии программы: %v", util::Error(ErrNotBackup),
                          migrated.error());
    }
    util::Status shape = CheckShape(**migrated);
    util::Status closed = (*migrated)->Close();
    if (!shape) return shape;
    if (!closed) return util::Errorf("файл восстановления: проверочная копия: %w", closed.error());
    return {};
  }();
  cleanup();
  return verdict;
}

// Puts the working database back from B after a failed restore; the note
// for the error message ("" when everything went back).
std::string RollbackRestore(const std::string& p, const std::string& b) {
  // Moves b back to p and b-wal back to p-wal. Both moves are tried even if the first fails, and
  // their messages are joined with "; ". A non-empty note also says where the old database now
  // lies.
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

std::string PendingRestorePath(const std::string& dbPath) { return dbPath + ".restore-pending"; }

bool HasPendingRestore(const std::string& dbPath) { return FileExists(PendingRestorePath(dbPath)); }

// Returns true when a staged file was removed and false when there was none. A filesystem error
// becomes an error.
util::Result<bool> CancelPendingRestore(const std::string& dbPath) {
  const std::string staged = PendingRestorePath(dbPath);
  std::error_code ec;
  const bool removed = fs::remove(staged, ec);
  if (ec) return util::Errorf("восстановление: не удалить %s: %w", staged, util::Error(ec.message()));
  return removed;
}

// Returns the highest recorded migration version. The path must exist, must not be a directory,
// and must begin with kHeader. The file is opened read-only for the table, migration and integrity
// checks, then closed, and only side files this open created are removed. The migrated-copy check
// runs only after all of that has passed.
util::Result<int64_t> ValidateBackup(const std::string& path) {
  std::error_code ec;
  auto status = fs::status(path, ec);
  if (ec) return util::Errorf("файл восстановления: %w", util::Error(ec.message()));
  if (!fs::exists(status)) {
    return util::Errorf("файл восстановления: %w",
                        util::Error(std::make_error_code(std::errc::no_such_file_or_directory).message()));
  }
  if (fs::is_directory(status)) return NotBackup("%w: %s — это каталог", path);
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) return util::Errorf("файл восстановления: %w", util::Error("не открыть " + path));
    char head[16];
    in.read(head, sizeof head);
    // Fewer than 16 bytes, including an empty file, is refused as too small.
    if (in.gcount() < 16) return util::Errorf("%w: файл пуст или слишком мал", util::Error(ErrNotBackup));
    if (std::string_view(head, 16) != kHeader)
      return util::Errorf("%w: неверная сигнатура файла", util::Error(ErrNotBackup));
  }
  // Noted before opening so that cleanup removes only the -wal and -shm files this read-only open
  // left behind.
  const bool hadWal = FileExists(path + "-wal");
  const bool hadShm = FileExists(path + "-shm");
  auto conn = sqlite::Connection::Open(path, sqlite::OpenMode::ReadOnly);
  if (!conn) return util::Errorf("файл восстановления: %w", conn.error());

  util::Result<int64_t> result = 0;
  // Waits up to 3 seconds for a lock instead of failing at once.
  if (auto st = conn->Exec("PRAGMA busy_timeout = 3000"); !st) {
    result = util::Errorf("файл восстановления: %w", st.error());
  } else {
    result = CheckTables(*conn);
  }
  // Whatever happened: close, and leave no side file that was not there.
  util::Status closed = conn->Close();
  util::Status wal = hadWal ? util::Status() : RemoveIfExists(path + "-wal");
  util::Status shm = hadShm ? util::Status() : RemoveIfExists(path + "-shm");
  // The order of precedence is a failed check first, then a close failure, then the two cleanups.
  if (!result) return result;
  if (!closed) return util::Errorf("файл восстановления: закрытие: %w", closed.error());
  if (!wal) return util::Errorf("файл восстановления: уборка -wal: %w", wal.error());
  if (!shm) return util::Errorf("файл восстановления: уборка -shm: %w", shm.error());
  if (auto st = CheckMigratedCopy(path); !st) return st.error();
  return result;
}

// The copy is written as "<staged>.part" and renamed onto the staged name only when complete, so a
// staged file is never half written. An earlier staged file is replaced, and each failure removes
// the .part file.
util::Status StageRestore(const std::string& dbPath, const std::string& incoming) {
  if (util::TrimSpace(dbPath).empty()) return util::Error("восстановление: не задан путь рабочей БД");
  if (auto v = ValidateBackup(incoming); !v) return v.error();
  const std::string folder = fs::path(dbPath).parent_path().string();
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return util::Errorf("восстановление: каталог %s: %w", folder, util::Error(ec.message()));
  }
  const std::string staged = PendingRestorePath(dbPath);
  const std::string part = staged + ".part";
  if (auto st = RemoveIfExists(part); !st)
    return util::Errorf("восстановление: не освободить %s: %w", part, st.error());
  if (auto st = CopyFile(incoming, part); !st) {
    (void)RemoveIfExists(part);
    return util::Errorf("восстановление: копирование файла: %w", st.error());
  }
  if (auto st = RemoveIfExists(staged); !st) {
    (void)RemoveIfExists(part);
    return util::Errorf("восстановление: не освободить %s: %w", staged, st.error());
  }
  if (auto st = MoveIfExists(part, staged); !st) {
    (void)RemoveIfExists(part);
    return util::Errorf("восстановление: не поставить файл в очередь: %w", st.error());
  }
  return {};
}

namespace {

// What applying found: whether a restore was applied, and where the
// database it replaced is kept ("" when there was none).
struct Applied {
  // Kept is "" when no working database existed before the restore.
  bool Applied = false;
  std::string Kept;
};

// Folds the journal of the working database into the file itself, so that
// the kept copy is whole in one file whatever step a start is killed at.
// A database that cannot be opened is left to the moves below.
void Checkpoint(const std::string& p) {
  // The open is expected to find an existing file, since it is called only when p exists. A
  // 5-second busy wait precedes the TRUNCATE checkpoint. A failure is only logged, and the -wal
  // file is moved along with the database anyway.
  auto c = sqlite::Connection::Open(p, sqlite::OpenMode::ReadWriteCreate);
  if (!c) return;
  if (auto st = c->Exec("PRAGMA busy_timeout = 5000; PRAGMA wal_checkpoint(TRUNCATE)"); !st)
    util::Logf("восстановление: журнал WAL не сведён в базу %s: %v", p, st.error());
  (void)c->Close();
}

// With no staged file, returns Applied{} (not applied). The staged file is validated again. A
// refused file moves to "<p>.restore-rejected-<seconds>", so the next start does not meet it
// again, and the error keeps ErrNotBackup. Otherwise the working database and its -wal go to b and
// -shm is deleted, or orphaned side files are removed when there is no database. The staged side
// files are cleared and the staged file moved to p. Failures after the first move call
// RollbackRestore.
util::Result<Applied> ApplyPending(const std::string& p) {
  const std::string s = PendingRestorePath(p);
  if (!FileExists(s)) return Applied{};
  const std::string seconds = NowSeconds();
  if (auto valid = ValidateBackup(s); !valid) {
    const std::string rejected = p + ".restore-rejected-" + seconds;
    if (auto moved = detail::restoreMove(s, rejected); !moved) {
      return util::Errorf("восстановление отклонено (%v); файл не убран из очереди: %w", valid.error(), moved.error());
    }
    return util::Errorf("восстановление отклонено, файл сохранён как %s: %w", rejected, valid.error());
  }
  const std::string b = p + ".bak-" + seconds;
  if (FileExists(p)) {
    Checkpoint(p);
    if (auto st = detail::restoreMove(p, b); !st)
      return util::Errorf("восстановление: не сохранить текущую базу как %s: %w", b, st.error());
    if (auto st = detail::restoreMove(p + "-wal", b + "-wal"); !st)
      return util::Errorf("восстановление: не убрать журнал WAL: %w%s", st.error(), RollbackRestore(p, b));
    if (auto st = RemoveIfExists(p + "-shm"); !st)
      return util::Errorf("восстановление: не удалить %s-shm: %w%s", p, st.error(), RollbackRestore(p, b));
  } else {
    if (auto st = RemoveIfExists(p + "-wal"); !st)
      return util::Errorf("восстановление: не удалить осиротевший %s-wal: %w", p, st.error());
    if (auto st = RemoveIfExists(p + "-shm"); !st)
      return util::Errorf("восстановление: не удалить осиротевший %s-shm: %w", p, st.error());
  }
  for (const char* side : {"-wal", "-shm"}) {
    if (auto st = RemoveIfExists(s + side); !st)
      return util::Errorf("восстановление: уборка очереди: %w%s", st.error(), RollbackRestore(p, b));
  }
  if (auto st = detail::restoreMove(s, p); !st)
    return util::Errorf("восстановление: не поставить файл на место: %w%s", st.error(), RollbackRestore(p, b));
  // Kept names b only when a working database existed and was moved there.
  return Applied{true, FileExists(b) ? b : ""};
}

// The restored database would not open, migrate or has another schema: it
// is set aside as a rejected file and the kept database goes back to P.
util::Status RollBackStart(const std::string& p, const std::string& kept) {
  // Moves p and then its -wal and -shm to one rejected name, stopping at the first failure. Then,
  // if a kept database exists, it is moved back to p.
  const std::string rejected = p + ".restore-rejected-" + NowSeconds();
  for (const char* side : {"", "-wal", "-shm"}) {
    if (auto st = detail::restoreMove(p + side, rejected + side); !st)
      return util::Errorf("не убрать восстановленную базу: %w", st.error());
  }
  if (kept.empty()) return {};
  const std::string note = RollbackRestore(p, kept);
  if (!note.empty()) return util::Error("прежняя база не возвращена" + note);
  return {};
}

// A failure to record the outcome is only logged; the open store is still returned.
void Record(Store& s, const RestoreOutcome& o) {
  if (auto st = RecordRestoreOutcome(s, o); !st) util::Logf("восстановление: итог не записан: %v", st.error());
}

}  // namespace

// Returns whether a restore was applied. Unlike OpenStore, a refused file (ErrNotBackup) comes
// back as an error here.
util::Result<bool> ApplyPendingRestore(const std::string& p) {
  auto applied = ApplyPending(p);
  if (!applied) return applied.error();
  return applied->Applied;
}

// Writes the three meta keys one after another and stops at the first failure, which leaves the
// keys already written in place.
util::Status RecordRestoreOutcome(Store& s, const RestoreOutcome& o) {
  if (auto st = s.SetMeta(kMetaRestoreAt, o.At); !st) return st;
  if (auto st = s.SetMeta(kMetaRestoreOutcome, o.Outcome); !st) return st;
  return s.SetMeta(kMetaRestoreReason, o.Reason);
}

util::Result<std::optional<RestoreOutcome>> LastRestore(Store& s) {
  RestoreOutcome o;
  for (auto [key, field] : {std::pair{kMetaRestoreAt, &o.At}, std::pair{kMetaRestoreOutcome, &o.Outcome},
                            std::pair{kMetaRestoreReason, &o.Reason}}) {
    auto v = s.GetMeta(key);
    if (!v) return v.error();
    *field = std::move(*v);
  }
  // An empty outcome means no restore was recorded, so the result is an empty optional.
  if (o.Outcome.empty()) return std::optional<RestoreOutcome>();
  return std::optional<RestoreOutcome>(std::move(o));
}

// A Postgres setting opens directly. Otherwise any pending file is applied first. A refusal is
// logged and recorded, and the start continues. Any other apply error stops the start. An applied
// file is opened through detail::openRestored and shape-checked; on success "applied" is recorded
// and that store is returned. On failure it is closed and RollBackStart restores the kept
// database. If that rollback fails, the start fails; if it succeeds, "rolled back" is recorded.
util::Result<std::unique_ptr<Store>> OpenStore(const std::string& dbPath) {
  if (IsPostgresSetting(dbPath)) return Store::Open(dbPath);  // no restore: the database server's own business
  auto applied = ApplyPending(dbPath);
  std::optional<RestoreOutcome> outcome;
  if (!applied) {
    if (!applied.error().Is(ErrNotBackup)) return util::Errorf("восстановление данных: %w", applied.error());
    util::Logf("восстановление данных отклонено: %v", applied.error());
    outcome = RestoreOutcome{util::UtcNow(), std::string(kRestoreRefused), applied.error().message()};
  } else if (applied->Applied) {
    // The restored file passed the checks when it was staged and again just
    // now; should it still not open as this program's database, the plant
    // goes on with the data it had.
    auto opened = detail::openRestored(dbPath);
    util::Status usable = opened ? CheckShape(**opened) : util::Status(opened.error());
    if (usable) {
      util::Logf("данные восстановлены из загруженного файла (БД: %s); прежняя база сохранена рядом", dbPath);
      Record(**opened, {util::UtcNow(), std::string(kRestoreApplied), ""});
      return opened;
    }
    if (opened) (void)(*opened)->Close();
    if (auto st = RollBackStart(dbPath, applied->Kept); !st)
      return util::Errorf("восстановление данных: база из файла не открылась (%v); %w", usable.error(), st.error());
    util::Logf("восстановление данных отменено: база из файла не открылась (%v) — работа продолжается с прежней базой",
               usable.error());
    outcome = RestoreOutcome{util::UtcNow(), std::string(kRestoreRolledBack), usable.error().message()};
  }
  // Reached when there was no pending file, after a refusal, or after a rollback. An outcome is
  // recorded only if this open succeeds.
  auto opened = Store::Open(dbPath);
  if (opened && outcome) Record(**opened, *outcome);
  return opened;
}

}  // namespace store
