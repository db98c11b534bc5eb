// Parameters of a statement ($1, $2, …), all sent to the server as text: the
// server reads each as the type the statement gives its place. Integers are
// written in decimal, bool as "true"/"false", floating point in the shortest
// form that reads back as the same double ("inf", "-inf" and "nan" as the
// server spells them), texts as they are, nullptr and an empty std::optional
// as NULL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace store::pg {

// One parameter: its text, or NULL.
using Param = std::optional<std::string>;

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
inline constexpr bool kAlwaysFalse = false;
}  // namespace detail

std::string DoubleText(double v);

template <class T>
Param ToParam(const T& value) {
  if constexpr (detail::IsOptional<T>::value) {
    if (!value) return std::nullopt;
    return ToParam(*value);
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return std::nullopt;
  } else if constexpr (std::is_same_v<T, bool>) {
    return std::string(value ? "true" : "false");
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    return DoubleText(static_cast<double>(value));
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(value));
  } else {
    static_assert(detail::kAlwaysFalse<T>, "no PostgreSQL parameter for this type");
  }
}

// The values as parameters $1, $2, … in order.
template <class... A>
std::vector<Param> Params(const A&... values) {
  std::vector<Param> out;
  out.reserve(sizeof...(A));
  (out.push_back(ToParam(values)), ...);
  return out;
}

}  // namespace store::pg
