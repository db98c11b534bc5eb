// The small file operations of backup and restore.
#pragma once

#include <string>

#include "util/error.h"

namespace store {

// True when the path exists and is not a folder.
bool FileExists(const std::string& path);
// Deletes a file; a missing file is no error.
util::Status RemoveIfExists(const std::string& path);
// Renames `from` to `to` when `from` exists; otherwise does nothing.
util::Status MoveIfExists(const std::string& from, const std::string& to);
// Copies the bytes of source into target (created or emptied, rw-r--r--),
// flushed to the disk and closed; the first failure, the close included.
util::Status CopyFile(const std::string& source, const std::string& target);

}  // namespace store
