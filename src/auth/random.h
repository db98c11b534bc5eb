// The operating system's cryptographically secure random source, and the
// session tokens made from it.
#pragma once

#include <cstddef>
#include <string>

#include "util/error.h"

namespace auth {

// Fills buf[0..n) from getrandom(2), calling it again after a short read or
// an interruption. Failure: "auth: источник случайных чисел: <cause>".
util::Status RandomBytes(unsigned char* buf, size_t n);

// A new session token: 32 random bytes as 64 lowercase hexadecimal
// characters. Failure: that of randomBytes.
util::Result<std::string> NewToken();

}  // namespace auth
