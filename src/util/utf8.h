// UTF-8 helpers. Character counts in the system's rules are Unicode code points.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace util {

// Number of code points (each byte that does not continue a sequence counts).
size_t Utf8Length(std::string_view s);
// True when s is well-formed UTF-8.
bool ValidUtf8(std::string_view s);
// s with every malformed byte sequence replaced by U+FFFD.
std::string ToValidUtf8(std::string_view s);
// s without leading and trailing Unicode white space (ASCII space, tab, line
// breaks, NBSP and the other Unicode spaces), as a user would expect of a
// trimmed field.
std::string TrimSpace(std::string_view s);

}  // namespace util
