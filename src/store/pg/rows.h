// The rows a statement answered, read as texts, integers or doubles.
//
// Rows owns the server's whole answer (held in memory) and does not depend on
// the Connection it came from: it may outlive it. Rows and columns are
// counted from 0. Every value arrives as text; Get<T> reads it: std::string
// as it is, int64_t in decimal, double as the
// server writes float8 and numeric (also "Infinity", "-Infinity", "NaN"), bool
// from "t"/"f"; std::optional<T> gives an empty optional for NULL.
// Failures: "строка %d, столбец %s: пустое значение (NULL)" for NULL read as a
// non-optional; "строка %d, столбец %s: %q не является числом" (целым числом,
// логическим значением) for text that does not read as the type; "строка %d,
// столбец %d: нет такой ячейки" outside the result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "store/pg/params.h"
#include "util/error.h"

struct pg_result;

namespace store::pg {

class Rows {
 public:
  Rows(Rows&& other) noexcept;
  Rows& operator=(Rows&& other) noexcept;
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;
  ~Rows();

  int Count() const;
  int Columns() const;
  // Rows an INSERT, UPDATE or DELETE changed (0 for other statements).
  int64_t Affected() const;
  // The server's command tag: "INSERT 0 1", "COMMIT", "ROLLBACK", ….
  std::string_view Command() const;

  bool IsNull(int row, int col) const;
  template <class T>
  util::Result<T> Get(int row, int col) const;

 private:
  friend class Connection;
  explicit Rows(pg_result* res) : res_(res) {}

  // The cell's text, or an empty optional for NULL; an error outside the result.
  util::Result<std::optional<std::string_view>> Cell(int row, int col) const;
  util::Error NullError(int row, int col) const;
  util::Result<int64_t> ReadInt(int row, int col, std::string_view text) const;
  util::Result<double> ReadDouble(int row, int col, std::string_view text) const;
  util::Result<bool> ReadBool(int row, int col, std::string_view text) const;

  pg_result* res_ = nullptr;
};

template <class T>
util::Result<T> Rows::Get(int row, int col) const {
  auto cell = Cell(row, col);
  if (!cell) return cell.error();
  if constexpr (detail::IsOptional<T>::value) {
    if (!*cell) return T(std::nullopt);
    auto v = Get<typename T::value_type>(row, col);
    if (!v) return v.error();
    return T(std::move(*v));
  } else {
    if (!*cell) return NullError(row, col);
    std::string_view text = **cell;
    if constexpr (std::is_same_v<T, std::string>) {
      return std::string(text);
    } else if constexpr (std::is_same_v<T, bool>) {
      return ReadBool(row, col, text);
    } else if constexpr (std::is_same_v<T, int64_t>) {
      return ReadInt(row, col, text);
    } else if constexpr (std::is_same_v<T, double>) {
      return ReadDouble(row, col, text);
    } else {
      static_assert(detail::kAlwaysFalse<T>, "no PostgreSQL column reading for this type");
    }
  }
}

}  // namespace store::pg
