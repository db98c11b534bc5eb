// Reals written as the file store keeps them, so that both stores read back
// the same values: SQLite keeps no negative zero (-0.0 reads back as 0.0)
// and no NaN (it stores NULL), PostgreSQL keeps both.
#pragma once

#include <cmath>
#include <optional>

namespace store::pg {

inline std::optional<double> AsStoredReal(std::optional<double> v) {
  if (!v || std::isnan(*v)) return std::nullopt;
  if (*v == 0) return 0.0;
  return v;
}

}  // namespace store::pg
