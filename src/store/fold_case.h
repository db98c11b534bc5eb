// Letter case folding for the journal's text search: "Диаметр", "ДИАМЕТР"
// and "диаметр" fold to the same text, as "Shaft" and "SHAFT" do.
#pragma once

#include <string>
#include <string_view>

#include "store/sqlite.h"

namespace store {

// The text with every character replaced by its Unicode simple case fold
// (one character for one, so "_" in a LIKE pattern still stands for one
// character). Bytes that are not valid UTF-8 are kept as they are.
std::string FoldCase(std::string_view text);

// Defines the SQL function fold_case(text) on the connection (the search
// table's triggers call it); every connection of the store defines it
// before the migrations run.
util::Status DefineFoldCase(sqlite::Connection& c);

}  // namespace store
