// Fixed texts joined at compile time: error classes keep their message as a
// view into static storage, so a text two modules share under their own
// prefixes is joined here rather than written out twice.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace util {

// JoinedText<a, b, ...>::kText is the texts a, b, ... one after another.
template <const std::string_view&... Parts>
struct JoinedText {
 private:
  static constexpr auto kChars = [] {
    std::array<char, (Parts.size() + ... + 0)> out{};
    auto at = out.begin();
    ((at = std::copy(Parts.begin(), Parts.end(), at)), ...);
    return out;
  }();

 public:
  static constexpr std::string_view kText{kChars.data(), kChars.size()};
};

// The pure modules' refusal of NaN or infinity among their input values
// (each module puts its own prefix before it).
inline constexpr std::string_view kNotFiniteInput =
    "входные данные должны быть конечными числами (NaN/Inf недопустимы)";

}  // namespace util
