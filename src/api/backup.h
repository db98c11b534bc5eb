// The backup endpoints (administrators only, authz.h):
//
//   GET /api/backup        the whole database as a download (a consistent
//                          copy, streamed from a temporary file); HEAD
//                          answers the headers only, with no copy made
//   GET /api/backup/info   where the database is, its size and schema
//                          version, whether a restore waits, what became
//                          of the last restore (lastRestore or null), the
//                          audit chain's head (auditHead {record,
//                          hash16} or null)
//   POST /api/restore      a backup file (multipart field "file", at most
//                          256 MiB) validated and staged; applied at the
//                          next start
//   DELETE /api/restore    the staged file withdrawn (204; 404 when nothing
//                          is staged), so the next start keeps the data
//
// On a database server (PostgreSQL) backups and restores are the server's
// own business: the download and both restore methods answer 409 with
// store::kPgBackupText, and the information names the server (no password)
// with sizeBytes null and serverManaged holding that text.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "api/routes.h"
#include "http/message.h"
#include "store/store.h"

namespace api {

inline constexpr size_t kMaxRestoreBytes = 256 * 1024 * 1024;
inline constexpr std::string_view kRestoreTooLargeText = "файл больше 256 МБ — восстановление отклонено";
inline constexpr std::string_view kRestoreFormText = "ожидается форма с файлом в поле «file»: ";
inline constexpr std::string_view kBackupFailedText =
    "резервная копия не создана — причина записана в журнал программы";
inline constexpr std::string_view kRestoreAcceptedText =
    "загружен файл восстановления (применится при следующем запуске)";
inline constexpr std::string_view kNoStagedRestoreText = "Нет загруженной копии для восстановления";
inline constexpr std::string_view kRestoreCancelledText = "загрузка файла восстановления отменена";

// Content-Disposition of a download: the ASCII name, then the UTF-8 name
// percent-encoded (letters, digits, "-" and "." stay).
std::string ContentDisposition(std::string_view plainName, std::string_view displayName);

// Removes the download and upload folders ("spc-backup-<pid>-…",
// "spc-restore-<pid>-…") in the system's temporary folder whose creating
// process is gone (killed mid-request); called once at start-up.
void RemoveLeftoverTempDirs();

class Backup : public std::enable_shared_from_this<Backup> {
 public:
  // The store must outlive the group (and every download in flight).
  explicit Backup(store::Store& s) : store_(s) {}
  void RegisterRoutes(Routes& router);

  void Download(http::ResponseWriter& w, http::Request& r);
  void Info(http::ResponseWriter& w, http::Request& r);
  void Restore(http::ResponseWriter& w, http::Request& r);
  void ServerInfo(http::ResponseWriter& w);
  void CancelRestore(http::ResponseWriter& w, http::Request& r);

 private:
  store::Store& store_;
  std::mutex staging_;  // staging works with fixed names beside the database
};

}  // namespace api
