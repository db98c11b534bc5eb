// The answers of the report routes: the error envelope and the workbook.
#pragma once

#include <string>
#include <string_view>

#include "http/message.h"

namespace report {

// Content-Type "application/json; charset=utf-8", the status, and
// {"error": message} with <, > and & written as \u003c, \u003e, \u0026,
// followed by a line feed.
void writeErr(http::ResponseWriter& w, int status, std::string_view message);

// 200 with the workbook: the spreadsheet Content-Type, Content-Disposition
// naming `plain` and (percent-encoded) `name`, Content-Length.
void sendWorkbook(http::ResponseWriter& w, const std::string& bytes, std::string_view plain, std::string_view name);

}  // namespace report
