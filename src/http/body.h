// Reading request bodies under a cap.
#pragma once

#include <cstddef>
#include <string>

#include "http/message.h"
#include "util/error.h"

namespace http {

// The body was longer than the cap allowed.
inline const util::ErrorClass ErrBodyTooLarge{"тело запроса слишком велико"};

// Reads the whole body if it has at most cap bytes. Reading stops at the
// first byte past the cap (cap + 1 bytes at most are taken from the stream,
// nothing more is buffered) with ErrBodyTooLarge; stream errors pass through.
util::Result<std::string> readBody(Request& r, size_t cap);

// Wraps the request's body so that reading past cap bytes fails with
// ErrBodyTooLarge (for readers that stream, such as multipart).
void capBody(Request& r, size_t cap);

}  // namespace http
