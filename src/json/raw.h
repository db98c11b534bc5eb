// JSON texts kept as received: the members of an object as raw texts, and
// the compact form of a value. Both take a text that is already known to be
// valid JSON (it was parsed before).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json {

// The members of the object that `text` starts with (after white space), in
// order of appearance: decoded name and the raw text of the value, exactly
// as it stands in `text`. Empty when the text does not start with an object.
std::vector<std::pair<std::string, std::string_view>> RawMembers(std::string_view text);

// The value of the last member named `name` of that object, raw; empty when
// there is none.
std::string_view RawMember(std::string_view text, std::string_view name);

// The text without white space outside strings.
std::string Compact(std::string_view text);

}  // namespace json
