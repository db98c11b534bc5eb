// Reading a row of Rows field by field without checking each field: the
// first failure is kept (later reads give empty values) and checked once at
// the end. For the store's records, whose columns the schema fixes.
//
//   pg::RowReader r(*rows, i);
//   Product p{r.Int(0), r.Text(1), r.Text(2), r.Flag(3)};
//   if (!r.Ok()) return r.Error();
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/pg/rows.h"
#include "util/error.h"

namespace store::pg {

class RowReader {
 public:
  RowReader(const Rows& rows, int row) : rows_(rows), row_(row) {}

  std::string Text(int col) { return Read<std::string>(col).value_or(std::string()); }
  int64_t Int(int col) { return Read<int64_t>(col).value_or(0); }
  double Real(int col) { return Read<double>(col).value_or(0); }
  // A flag the schema keeps as 0/1.
  bool Flag(int col) { return Int(col) != 0; }
  std::optional<std::string> OptionalText(int col) {
    return Read<std::optional<std::string>>(col).value_or(std::nullopt);
  }
  std::optional<int64_t> OptionalInt(int col) { return Read<std::optional<int64_t>>(col).value_or(std::nullopt); }
  std::optional<double> OptionalReal(int col) { return Read<std::optional<double>>(col).value_or(std::nullopt); }

  bool Ok() const { return !error_; }
  util::Error Error() const { return error_ ? *error_ : util::Error(""); }

 private:
  template <class T>
  std::optional<T> Read(int col) {
    if (error_) return std::nullopt;
    auto v = rows_.Get<T>(row_, col);
    if (!v) {
      error_ = v.error();
      return std::nullopt;
    }
    return std::move(*v);
  }

  const Rows& rows_;
  int row_;
  std::optional<util::Error> error_;
};

// Every row read by read(RowReader&) into a T; the first failure stops.
template <class T, class F>
util::Result<std::vector<T>> ReadAll(const Rows& rows, F&& read) {
  std::vector<T> out;
  out.reserve(rows.Count());
  for (int i = 0; i < rows.Count(); ++i) {
    RowReader r(rows, i);
    T value = read(r);
    if (!r.Ok()) return r.Error();
    out.push_back(std::move(value));
  }
  return out;
}

}  // namespace store::pg
