// Standard Base64 (RFC 4648 alphabet "A–Z a–z 0–9 + /"), with padding (the
// PNG pictures of chart images) and without it (the salt and key of stored
// secret hashes).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace util {

// Encodes with "=" padding to a multiple of four characters.
std::string Base64Encode(std::string_view data);
// Encodes without padding: 16 bytes → 22 characters, 32 bytes → 43.
std::string Base64EncodeRaw(std::string_view data);

// Decode the matching form. Empty (no value) when the text holds a character
// outside the alphabet (white space included), has an impossible length, or
// (padded form) its padding is missing or misplaced. Unused low bits of the
// last character are not checked.
std::optional<std::string> Base64Decode(std::string_view text);
std::optional<std::string> Base64DecodeRaw(std::string_view text);

}  // namespace util
