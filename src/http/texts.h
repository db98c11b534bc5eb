// The transport's fixed answers that reach clients as JSON error bodies
// (the API's envelope, {"error": text}, written here as fixed text: the
// transport does not depend on the API).
#pragma once

#include <string_view>

namespace http {

inline constexpr std::string_view kJSONType = "application/json; charset=utf-8";
// A handler threw, or its answer could not be sent as written (500).
inline constexpr std::string_view kInternalErrorBody = R"({"error":"внутренняя ошибка сервера"})";
// A state-changing API request sent from another site's page (403).
inline constexpr std::string_view kCrossSiteBody = R"({"error":"запрос с другого сайта отклонён"})";

}  // namespace http
