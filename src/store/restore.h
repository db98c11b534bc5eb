// Backup files and restoring from them. A restore is never done under the
// running program: an uploaded file is validated and staged beside the
// working database P as P + ".restore-pending", and applied at the next
// start, before the database is opened; the database it replaces is kept as
// P + ".bak-<seconds>" (with its "-wal"), a staged file that fails
// validation is moved aside as P + ".restore-rejected-<seconds>".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "store/store.h"
#include "util/error.h"

namespace store {

// P + ".restore-pending".
std::string PendingRestorePath(const std::string& dbPath);

// Checks that the file is a database of this system: not a folder, the
// SQLite 3 header, opens read-only, holds the nine tables of the first
// schema and at least one applied migration, every applied migration is
// one of this program (a newer backup is refused), SQLite's integrity check
// passes, and a copy brought up to date by the migrations (beside the file,
// path + ".check", removed again) has the schema of an empty database of
// this program. Returns its schema version.
// Content problems carry ErrNotBackup. Side files ("-wal", "-shm") that the
// check created are removed again.
util::Result<int64_t> ValidateBackup(const std::string& path);

// Validates the incoming file and stages a copy of it as the pending
// restore (flushed to the disk under the ".part" name, then renamed), the
// newer upload replacing an earlier one. The working database is not
// touched. A file that is not a backup keeps ErrNotBackup.
util::Status StageRestore(const std::string& dbPath, const std::string& incoming);

// Applies a staged restore, if any (start-up only, before the database is
// opened); returns whether one was applied. Any failure after the working
// database was moved aside is rolled back; what could not be moved back is
// named in the message.
util::Result<bool> ApplyPendingRestore(const std::string& dbPath);

// Whether a staged restore waits for the next start.
bool HasPendingRestore(const std::string& dbPath);

// Withdraws a staged restore: removes the staged file so that the next start
// keeps the working database. False when nothing was staged; an error when
// the file could not be removed.
util::Result<bool> CancelPendingRestore(const std::string& dbPath);

// What became of the last restore: when (UTC text), the outcome
// (kRestoreApplied, kRestoreRefused, kRestoreRolledBack) and the reason
// ("" when applied). Kept as service marks (app_meta) of the database the
// program works on, written once that database is open, so the record
// survives the swap of files.
struct RestoreOutcome {
  std::string At;
  std::string Outcome;
  std::string Reason;
};
inline constexpr std::string_view kRestoreApplied = "applied";
inline constexpr std::string_view kRestoreRefused = "refused";
inline constexpr std::string_view kRestoreRolledBack = "rolledBack";
inline constexpr std::string_view kMetaRestoreAt = "last_restore_at";
inline constexpr std::string_view kMetaRestoreOutcome = "last_restore_outcome";
inline constexpr std::string_view kMetaRestoreReason = "last_restore_reason";

// Failures: the database's error, unchanged.
util::Status RecordRestoreOutcome(Store& s, const RestoreOutcome& outcome);
// No restore recorded yet: an empty optional.
util::Result<std::optional<RestoreOutcome>> LastRestore(Store& s);

// The start-up step: applies a staged restore (a refused one is logged and
// the current database kept; any other failure ends start-up), logs what
// happened, then opens the store. A restored database that does not open,
// migrate or show this program's schema is set aside as a rejected file and
// the database it replaced is put back and opened (outcome "rolledBack").
// The outcome of a restore is recorded in the database opened.
util::Result<std::unique_ptr<Store>> OpenStore(const std::string& dbPath);

namespace detail {
// The rename that applying a restore and its rollback use (moveIfExists);
// tests put a failing one in its place to check the rollback.
extern util::Status (*restoreMove)(const std::string& from, const std::string& to);
// The opening of a restored database at start-up (Store::Open); tests put a
// failing one in its place to check the start-up rollback.
extern util::Result<std::unique_ptr<Store>> (*openRestored)(const std::string& path);
}  // namespace detail

}  // namespace store
