// Backup files and restoring from them. A restore is never done under the
// running program: an uploaded file is validated and staged beside the
// working database P as P + ".restore-pending", and applied at the next
// start, before the database is opened; the database it replaces is kept as
// P + ".bak-<seconds>" (with its "-wal"), a staged file that fails
// validation is moved aside as P + ".restore-rejected-<seconds>".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "store/store.h"
#include "util/error.h"

namespace store {

// P + ".restore-pending".
std::string pendingRestorePath(const std::string& dbPath);

// Checks that the file is a database of this system: not a folder, the
// SQLite 3 header, opens read-only, holds the nine tables of the first
// schema and at least one applied migration. Returns its schema version.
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

// The start-up step: applies a staged restore (a refused one is logged and
// the current database kept; any other failure ends start-up), logs what
// happened, then opens the store.
util::Result<std::unique_ptr<Store>> OpenStore(const std::string& dbPath);

namespace detail {
// The rename that applying a restore and its rollback use (moveIfExists);
// tests put a failing one in its place to check the rollback.
extern util::Status (*restoreMove)(const std::string& from, const std::string& to);
}  // namespace detail

}  // namespace store
