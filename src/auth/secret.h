// Hashing and checking users' secrets (an inspector's PIN, an engineer's or
// administrator's password) with Argon2id.
//
// Stored text: "argon2id$v=19$m=65536,t=1,p=4$<salt>$<key>", salt (16 bytes)
// and key (32 bytes) in standard Base64 without padding. Every derivation
// goes through the process-wide gate of auth/gate.h (at most four at once,
// each taking 64 MiB); these functions are safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/error.h"

namespace auth {

// The stored text of a secret cannot be read.
inline const util::ErrorClass ErrBadHash{"auth: повреждённый формат хэша секрета"};
// The gate's queue is full (auth/gate.h): too many derivations at once.
inline const util::ErrorClass ErrBusy{"auth: слишком много проверок секретов одновременно"};

// Parameters of new secrets.
inline constexpr int kArgonVersion = 0x13;
inline constexpr uint32_t kArgonMemoryKiB = 64 * 1024;
inline constexpr uint32_t kArgonTime = 1;
inline constexpr uint32_t kArgonLanes = 4;
inline constexpr size_t kSaltBytes = 16;
inline constexpr size_t kKeyBytes = 32;

// Hashes the secret's bytes exactly as given (not trimmed) with a fresh
// random salt. Failures: the random source's error; ErrBusy when the gate
// refuses to queue it; "auth: хэширование
// секрета: <cause>" when the derivation fails (out of memory).
util::Result<std::string> HashSecret(std::string_view secret);

// True when the secret derives, under the salt and m, t, p of the stored
// text, the stored key (compared in constant time over the whole key). The
// version is read but not compared; the derivation is always Argon2id 1.3.
// Failures: ErrBadHash when the text does not have the stored form or
// names values the derivation cannot take (t or p of 0, m below 8 KiB per
// lane, a salt shorter than 8 bytes or a key shorter than 4); ErrBusy when
// the gate refuses to queue it; "auth: проверка секрета: <cause>" when the
// derivation itself fails (out of memory).
util::Result<bool> VerifySecret(std::string_view secret, std::string_view stored);

}  // namespace auth
