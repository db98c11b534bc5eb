/*
 * Implements Rows over a libpq result, whose one PGresult it owns and clears. Get<T> in the header
 * first calls Cell for bounds and NULL, then ReadInt, ReadDouble or ReadBool to parse the cell's
 * text; each failure names the row and the column.
 */
#include "store/pg/rows.h"

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "util/format.h"

namespace store::pg {

// The moved-from Rows is left holding null, and PQclear ignores a null result, so only one
// destructor frees the answer.
Rows::Rows(Rows&& other) noexcept : res_(std::exchange(other.res_, nullptr)) {}

Rows& Rows::operator=(Rows&& other) noexcept {
  // Without this check, self-assignment would clear the result it is about to keep.
  if (this != &other) {
    PQclear(res_);
    res_ = std::exchange(other.res_, nullptr);
  }
  return *this;
}

Rows::~Rows() { PQclear(res_); }

int Rows::Count() const { return PQntuples(res_); }

int Rows::Columns() const { return PQnfields(res_); }

int64_t Rows::Affected() const {
  const char* n = PQcmdTuples(res_);
  int64_t v = 0;
  // PQcmdTuples gives "" for statements that change no rows; from_chars then fails and v stays 0,
  // while "3" after an UPDATE gives 3.
  std::from_chars(n, n + std::char_traits<char>::length(n), v);
  return v;
}

std::string_view Rows::Command() const { return PQcmdStatus(res_); }

bool Rows::IsNull(int row, int col) const { return PQgetisnull(res_, row, col) != 0; }

util::Result<std::optional<std::string_view>> Rows::Cell(int row, int col) const {
  // The bounds are checked here, so a read outside the result returns an error instead of reaching
  // libpq.
  if (row < 0 || row >= Count() || col < 0 || col >= Columns())
    return util::Errorf("строка %d, столбец %d: нет такой ячейки", row, col);
  if (PQgetisnull(res_, row, col)) return std::optional<std::string_view>();
  return std::optional<std::string_view>(
      std::string_view(PQgetvalue(res_, row, col), static_cast<size_t>(PQgetlength(res_, row, col))));
}

util::Error Rows::NullError(int row, int col) const {
  return util::Errorf("строка %d, столбец %s: пустое значение (NULL)", row, PQfname(res_, col));
}

util::Result<int64_t> Rows::ReadInt(int row, int col, std::string_view text) const {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // All of the text must parse: "12x" stops early and "" parses nothing, so both are refused, as
  // is a value outside int64_t.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty())
    return util::Errorf("строка %d, столбец %s: %q не является целым числом", row, PQfname(res_, col), text);
  return v;
}

util::Result<double> Rows::ReadDouble(int row, int col, std::string_view text) const {
  // The server's spellings of the special values; from_chars knows others.
  if (text == "Infinity") return std::numeric_limits<double>::infinity();
  if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
  if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty())
    return util::Errorf("строка %d, столбец %s: %q не является числом", row, PQfname(res_, col), text);
  return v;
}

util::Result<bool> Rows::ReadBool(int row, int col, std::string_view text) const {
  // Only the server's text forms are read; "true" or "1" fail.
  if (text == "t") return true;
  if (text == "f") return false;
  return util::Errorf("строка %d, столбец %s: %q не является логическим значением", row, PQfname(res_, col), text);
}

}  // namespace store::pg
