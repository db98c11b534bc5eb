// JSON text in and out with the system's rules.
//
// Writing: members in insertion order (records build their objects member by
// member in their defined order), numbers in the shortest form that reads
// back as the same double, and a non-finite number is an encoding failure
// rather than a silent null.
// Reading: exactly one JSON value is read; whatever follows it is ignored.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "util/error.h"

namespace json {

using Json = nlohmann::ordered_json;

// The JSON text of v, or an error naming the first non-finite number.
util::Result<std::string> write(const Json& v);

// Reads the first JSON value of text. Errors carry the parser's description;
// an empty or blank text is the error "пустое тело запроса".
util::Result<Json> readFirst(std::string_view text);

}  // namespace json
