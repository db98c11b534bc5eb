// The process log: standard error, one line per event, local date and time
// first. Safe to call from any thread (one write per line).
#pragma once

#include <string_view>

#include "util/format.h"

namespace util {

void LogLine(std::string_view message);

template <typename... A>
void Logf(std::string_view fmt, const A&... a) {
  LogLine(Format(fmt, a...));
}

}  // namespace util
