// The fixed texts of the answer conventions every endpoint shares (the body
// reader, the method check); each endpoint group keeps its own texts beside
// its handlers.
#pragma once

#include <string_view>

namespace api::text {

inline constexpr std::string_view kPostOnly = "поддерживается только POST";
// Precedes the cause of every body that cannot be read or decoded.
inline constexpr std::string_view kBadJSON = "неверный JSON: ";
// The cause of a body over its cap (the cap in bytes).
inline constexpr std::string_view kBodyOverCap = "тело запроса больше %d байт";
inline constexpr std::string_view kEncodingFailed = "внутренняя ошибка кодирования ответа";
// The gauge study methods (studies and their workbook).
inline constexpr std::string_view kGRRMethod = "method: ARM, ANOVA или RANGE";
inline constexpr std::string_view kTolerancePair = "допуск задаётся парой USL+LSL либо не задаётся вовсе";

}  // namespace api::text
