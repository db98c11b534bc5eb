// Numbers as measuring-machine files write them.
#pragma once

#include <optional>
#include <string_view>

namespace aqdef {

// A decimal number with a point or a comma, an optional sign and exponent
// ("1,5", "-.1", "2.5E-3"); nothing else (no spaces inside, no thousands
// separators, no inf or nan).
std::optional<double> ParseNumber(std::string_view text);

// A whole number of decimal digits with an optional minus sign.
std::optional<int> ParseInteger(std::string_view text);

}  // namespace aqdef
