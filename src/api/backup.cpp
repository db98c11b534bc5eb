/*
 * Administrator endpoints for a file database. They download a copy, describe the database, stage
 * an uploaded copy to be restored later, and cancel a staged restore; a startup sweep removes
 * temporary folders left behind. Each download and restore works in its own temporary folder whose
 * name carries the process id, so RemoveLeftoverTempDirs can tell whether that folder's owner is
 * still running. Staging and cancelling share the staging_ mutex. With a server database,
 * download, restore and cancel answer 409, and Info answers through ServerInfo.
 */
#include "api/backup.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "api/answer.h"
#include "api/audit.h"
#include "api/audit_json.h"
#include "api/routes.h"
#include "http/body.h"
#include "http/multipart.h"
#include "store/restore.h"
#include "util/clock.h"
#include "util/format.h"
#include "util/log.h"

namespace api {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBackupDirPrefix = "spc-backup-";
constexpr std::string_view kRestoreDirPrefix = "spc-restore-";

// A new private folder in the system's temporary folder, named prefix +
// the process id + "-" + random characters: a later start tells by the id
// whether the folder's owner is gone.
util::Result<std::string> MakeTempDir(std::string_view prefix) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) return util::Error(ec.message());
  // mkdtemp replaces the trailing six X characters in place, which is why the pattern is a mutable
  // string. With pid 4242 the folder is spc-backup-4242- followed by six characters.
  std::string pattern = (base / (std::string(prefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return util::Error(std::strerror(errno));
  return pattern;
}

// Removes a temporary folder with its content, logging a failure.
void RemoveTempDir(const std::string& dir, std::string_view logFormat) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (ec) util::Logf(logFormat, dir, ec.message());
}

std::string LocalDate() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  // Local date, not UTC. The ten characters of YYYY-MM-DD plus the terminator fit in 16 bytes.
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// A failed audit write is only logged, because the answer has already been decided.
void AppendAudit(store::Store& s, const store::AuditEntry& e) {
  if (auto st = s.AddAudit(e); !st)
    util::Logf("аудит: %s %s#%d не записан: %v", e.Action, e.Entity, e.EntityID, st.error());
}

}  // namespace

// filename gives the plain name as it is. filename* percent-encodes every byte of the UTF-8
// display name except ASCII letters, digits, '-' and '.'. A space becomes %20 and each byte of a
// Cyrillic letter becomes %XX, high nibble first, so byte 0xD0 gives %D0.
std::string ContentDisposition(std::string_view plainName, std::string_view displayName) {
  std::string out = "attachment; filename=\"" + std::string(plainName) + "\"; filename*=UTF-8''";
  static const char* kHex = "0123456789ABCDEF";
  for (unsigned char c : displayName) {
    if (std::isalnum(c) || c == '-' || c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

void Backup::RegisterRoutes(Routes& router) {
  RegisterMethods<Backup>(router, shared_from_this(),
                          {
                              {"GET /api/backup", Access::Admin, &Backup::Download},
                              {"GET /api/backup/info", Access::Admin, &Backup::Info},
                              {"POST /api/restore", Access::Admin, &Backup::Restore},
                              {"DELETE /api/restore", Access::Admin, &Backup::CancelRestore},
                          });
}

void Backup::Download(http::ResponseWriter& w, http::Request& r) {
  if (!store_.IsFile()) return WriteError(w, 409, store::kPgBackupText);
  const std::string date = LocalDate();
  const std::string display = "Kvarta-данные-" + date + ".spcdb";
  w.Header().Set("Content-Type", "application/octet-stream");
  w.Header().Set("Content-Disposition", ContentDisposition("Kvarta-data-" + date + ".spcdb", display));
  w.Header().Set("Cache-Control", "no-store");
  // A HEAD asks what a download would be: no copy is made, nothing recorded.
  if (r.Method == "HEAD") return w.WriteHeader(200);

  // From here each failure path removes the folder itself. After a successful start, the SendFile
  // callback removes it.
  auto dir = MakeTempDir(kBackupDirPrefix);
  if (!dir) return WriteError(w, 500, "резервная копия: временный каталог: " + dir.error().message());
  const std::string file = (fs::path(*dir) / "backup.spcdb").string();
  if (auto st = store_.Backup(file); !st) {
    // The message names server paths: the log keeps it, the client gets the cause only.
    util::Logf("%v", st.error());
    RemoveTempDir(*dir, "резервная копия: временный каталог %s не удалён: %v");
    return WriteError(w, 500, kBackupFailedText);
  }
  std::error_code ec;
  const uint64_t size = fs::file_size(file, ec);
  if (ec) {
    RemoveTempDir(*dir, "резервная копия: временный каталог %s не удалён: %v");
    return WriteError(w, 500, "резервная копия: " + ec.message());
  }
  // The record is written once the whole file has gone out.
  const store::AuditEntry entry = AuditEntry(r, kActCreate, "backup", 0,
                                             util::Format("выгружена резервная копия: %s (%d байт)", display, size));
  // The callback gets copies of the record and the folder name but refers to the store, so the
  // store must still exist when the callback runs.
  store::Store& s = store_;
  const std::string folder = *dir;
  // The outcome decides only between recording and logging. The folder is removed either way, so
  // an interrupted transfer leaves no audit record.
  w.SendFile(http::FileBody(file, size, [&s, entry, folder](const util::Status& outcome) {
    if (outcome) {
      AppendAudit(s, entry);
    } else {
      util::Logf("резервная копия: передача прервана: %v", outcome.error());
    }
    RemoveTempDir(folder, "резервная копия: временный каталог %s не удалён: %v");
  }));
}

void Backup::Info(http::ResponseWriter& w, http::Request&) {
  if (!store_.IsFile()) return ServerInfo(w);
  const std::string path = store_.Path();
  std::error_code ec;
  std::string absolute = fs::absolute(path, ec).string();
  if (ec) {
    util::Logf("сведения о БД: путь %s не приведён к абсолютному: %v", path, ec.message());
    absolute = path;
  }
  uint64_t size = fs::file_size(path, ec);
  if (ec) {
    util::Logf("сведения о БД: размер файла %s не получен: %v", path, ec.message());
    size = 0;
  }
  // The size includes the write-ahead log file when there is one. A 4 MiB database with a 1 MiB
  // "-wal" file reports 5 MiB. The error code is reused, and a successful call clears it.
  if (uint64_t wal = fs::file_size(path + "-wal", ec); !ec) size += wal;
  auto version = store_.SchemaVersion();
  if (!version) return WriteError(w, 500, version.error().message());
  Json body = Json::object();
  body["dbPath"] = absolute;
  body["pendingRestore"] = store::HasPendingRestore(path);
  body["schemaVersion"] = *version;
  body["sizeBytes"] = size;
  auto last = store::LastRestore(store_);
  if (!last) util::Logf("сведения о БД: итог последнего восстановления не прочитан: %v", last.error());
  // lastRestore is null both when no restore has been recorded and when reading it failed.
  if (last && *last) {
    body["lastRestore"] = {{"at", (*last)->At}, {"outcome", (*last)->Outcome}, {"reason", (*last)->Reason}};
  } else {
    body["lastRestore"] = nullptr;
  }
  auto head = store_.AuditHead();
  if (!head) return WriteStoreErr(w, head.error());
  body["auditHead"] = *head ? ToJson(**head) : Json(nullptr);
  WriteJSON(w, 200, body);
}

// The same information for a database server: where it is (without a
// password), its structure version and the audit head; no file, no size,
// no restore of the program's own, and why.
void Backup::ServerInfo(http::ResponseWriter& w) {
  auto version = store_.SchemaVersion();
  if (!version) return WriteStoreErr(w, version.error());
  auto head = store_.AuditHead();
  if (!head) return WriteStoreErr(w, head.error());
  Json body = Json::object();
  body["dbPath"] = store_.Path();
  body["pendingRestore"] = false;
  body["schemaVersion"] = *version;
  body["sizeBytes"] = nullptr;
  body["lastRestore"] = nullptr;
  body["auditHead"] = *head ? ToJson(**head) : Json(nullptr);
  body["serverManaged"] = store::kPgBackupText;
  WriteJSON(w, 200, body);
}

void Backup::Restore(http::ResponseWriter& w, http::Request& r) {
  if (!store_.IsFile()) return WriteError(w, 409, store::kPgBackupText);
  // An announced size over the cap is refused before a byte is read.
  if (http::DeclaresMoreThan(r, kMaxRestoreBytes)) return WriteError(w, 413, kRestoreTooLargeText);
  // Beyond the declared length, reading is capped, so a body that sends no length or a false one
  // still stops at kMaxRestoreBytes with ErrBodyTooLarge, which is answered 413 below.
  http::CapBody(r, kMaxRestoreBytes);
  auto dir = MakeTempDir(kRestoreDirPrefix);
  if (!dir) return WriteError(w, 500, "восстановление: временный каталог: " + dir.error().message());
  // The destructor removes the folder on every return, including after successful staging.
  struct Cleanup {
    std::string Dir;
    ~Cleanup() { RemoveTempDir(Dir, "восстановление: временный каталог %s не удалён: %v"); }
  } cleanup{*dir};

  // The upload goes to the disk as it arrives.
  const std::string incoming = (fs::path(*dir) / "incoming.spcdb").string();
  std::ofstream out(incoming, std::ios::binary | std::ios::trunc);
  if (!out) return WriteError(w, 500, "восстановление: " + std::string(std::strerror(errno)));
  auto received = http::ReceiveFormFile(r, "file", [&out](std::string_view piece) -> util::Status {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    if (!out) return util::Error("запись на диск не удалась");
    return {};
  });
  if (!received) {
    out.close();
    if (received.error().Is(http::ErrBodyTooLarge)) return WriteError(w, 413, kRestoreTooLargeText);
    if (received.error().Is(http::ErrBadForm))
      return WriteError(w, 400, std::string(kRestoreFormText) + received.error().message());
    return WriteError(w, 400, "восстановление: приём файла: " + received.error().message());
  }
  // Closing flushes the buffered bytes. A failed flush sets the stream's fail state, which is
  // checked next.
  out.close();
  if (!out) return WriteError(w, 500, "восстановление: запись файла: запись на диск не удалась");

  util::Status staged;
  {
    // The same mutex guards CancelPendingRestore, so a stage and a cancel in this process never
    // overlap.
    std::lock_guard<std::mutex> lock(staging_);
    staged = store::StageRestore(store_.Path(), incoming);
  }
  // Only an upload that is not a backup is recorded as a refused restore, with its reason, and
  // answered 422. Other staging failures answer 500 without a record.
  if (!staged && staged.error().Is(store::ErrNotBackup)) {
    if (auto st = store::RecordRestoreOutcome(
            store_, {util::UtcNow(), std::string(store::kRestoreRefused), staged.error().message()});
        !st)
      util::Logf("восстановление: итог не записан: %v", st.error());
    return WriteError(w, 422, staged.error().message());
  }
  if (!staged) return WriteError(w, 500, staged.error().message());
  AppendAudit(store_, AuditEntry(r, kActUpdate, "backup", 0, kRestoreAcceptedText));
  Json body = Json::object();
  body["ok"] = true;
  body["restartRequired"] = true;
  WriteJSON(w, 200, body);
}

void Backup::CancelRestore(http::ResponseWriter& w, http::Request& r) {
  if (!store_.IsFile()) return WriteError(w, 409, store::kPgBackupText);
  // Initialised outside the locked block so the result outlives the lock.
  util::Result<bool> removed = false;
  {
    std::lock_guard<std::mutex> lock(staging_);
    removed = store::CancelPendingRestore(store_.Path());
  }
  if (!removed) return WriteError(w, 500, removed.error().message());
  if (!*removed) return WriteError(w, 404, kNoStagedRestoreText);
  AppendAudit(store_, AuditEntry(r, kActDelete, "backup", 0, kRestoreCancelledText));
  w.WriteHeader(204);
}

void RemoveLeftoverTempDirs() {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) return;
  for (const auto& entry : fs::directory_iterator(base, ec)) {
    const std::string name = entry.path().filename().string();
    std::string_view rest;
    for (std::string_view prefix : {kBackupDirPrefix, kRestoreDirPrefix})
      if (name.starts_with(prefix)) rest = std::string_view(name).substr(prefix.size());
    long pid = 0;
    auto [end, err] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    // For "spc-restore-4242-a1B2c3", rest is "4242-a1B2c3" and from_chars stops at the '-' with
    // pid 4242. A name without the '-' after the number, without digits, or with a pid of zero or
    // less is skipped.
    if (rest.empty() || err != std::errc() || end == rest.data() + rest.size() || *end != '-' || pid <= 0) continue;
    // Only folders whose creating process is gone: a second copy of the
    // program may be using its own.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    // Reached only when kill with signal 0, which sends nothing, failed with ESRCH (no such
    // process). EPERM means a live process of another user, so its folder is kept.
    RemoveTempDir(entry.path().string(), "временные файлы: каталог %s не удалён: %v");
  }
}

}  // namespace api
