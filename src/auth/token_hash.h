// What the database keeps of a session token: its SHA-256, so that the
// database file and its backups never hold a token that opens a session.
#pragma once

#include <string>
#include <string_view>

#include "util/error.h"

namespace auth {

// The SHA-256 of the token's bytes as 64 lowercase hexadecimal characters.
// Fails ("auth: SHA-256 недоступен") only when the crypto library cannot
// run the digest (out of memory).
util::Result<std::string> TokenHash(std::string_view token);

}  // namespace auth
