// SHA-256 checksums of the installed files, as 64 lowercase hexadecimal
// characters (OpenSSL's libcrypto).
#pragma once

#include <string>
#include <string_view>

#include "util/embedded.h"
#include "util/error.h"

namespace verification {

// Fails ("SHA-256 недоступен") only when the library cannot run the digest.
util::Result<std::string> Sha256Hex(std::string_view bytes);

// The checksum of a file's bytes, read in pieces. Fails with the reason the
// file could not be read ("%s не прочитан: %s").
util::Result<std::string> FileSha256Hex(const std::string& path);

// The checksum of a file tree (the embedded interface): over its files in
// path order, each as its path, "\n", the SHA-256 of its bytes, "\n". The
// build writes the same into the manifest.
util::Result<std::string> TreeSha256Hex(util::EmbeddedFiles files);

}  // namespace verification
