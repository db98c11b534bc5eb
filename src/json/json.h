// JSON text in and out with the system's rules.
//
// Writing: members in insertion order (records build their objects member by
// member in their defined order), numbers in the shortest form that reads
// back as the same double, and a non-finite number is an encoding failure
// rather than a silent null.
// Reading: exactly one JSON value is read; whatever follows it is ignored.
// The tree is built by our own handler of the parser's events, which checks
// the limits below before it adds anything, so a text over them is refused
// at the offending value and never costs more than the limits allow.
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "util/error.h"

namespace json {

using Json = nlohmann::ordered_json;

// The JSON text of v, or an error naming the first non-finite number.
util::Result<std::string> Write(const Json& v);

// Frees the tree of v and leaves v null: what destroying it does, about
// two to three times faster for lists of many elements (the library's
// destructor first moves every element of a list onto a stack of its own;
// this empties lists and objects from the leaves up instead).
void Dispose(Json& v);

// Limits of one text read by readFirst.
//
// depth: arrays and objects nest at most 64 deep. The system's documents
// nest less than 8 deep; without a bound, every "[" of a text is a
// container of its own (about 80 bytes of tree per byte of text).
//
// units: the tree holds at most 2^22 = 4,194,304 units, where a number,
// true, false or null counts 1 and a string, an array, an object and each
// member of an object count 4 (those own a block of memory besides their
// 16-byte place in the tree; an empty string or list costs about four
// numbers). 2^22 is the number of values an 8 MiB body (the API's cap) can
// hold at most, so the limit follows the body cap and never binds below it
// for numbers; a chart of 10^6 values uses 1–3 × 10^6 units (values, or
// subgroups of two, or counts with sample sizes). Whatever a text's length,
// its tree stays under about 100 MB; a text at the 8 MiB cap costs at most
// about 12 times its length, and outside pathological texts much less
// (10^6 numbers in 8 MiB: a tree of 16 MB).
//
// A member repeated in one object keeps its first place and takes the last
// value (as nlohmann's own reader does); members are found by hashing, so a
// text of many distinct members costs linear time.
struct ReadLimits {
  size_t MaxDepth = 64;
  size_t MaxUnits = size_t{1} << 22;
};

// The messages of a text over a limit (after "неверный JSON: " in answers).
std::string DepthMessage(const ReadLimits& limits);
std::string UnitsMessage(const ReadLimits& limits);

// Reads the first JSON value of text under limits. Errors carry the
// parser's description (without the library's "[json.exception...] " tag),
// or the message of the limit the text went over; an empty or blank text is
// the error "пустое тело запроса".
util::Result<Json> ReadFirst(std::string_view text, const ReadLimits& limits = {});

}  // namespace json
