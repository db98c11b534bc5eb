// Percent-encoding of a URI path segment (RFC 3986), as file names travel in
// the filename* parameter of Content-Disposition.
#pragma once

#include <string>
#include <string_view>

namespace util {

// Letters A–Z and a–z, digits and - _ . ~ $ & + : = @ stay; every other
// byte (each byte of a multi-byte UTF-8 character too) becomes "%" and two
// upper-case hexadecimal digits.
std::string PercentEncodeSegment(std::string_view s);

}  // namespace util
