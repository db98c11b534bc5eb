// Wall-clock texts used across the system.
#pragma once

#include <ctime>
#include <string>

namespace util {

// "YYYY-MM-DDTHH:MM:SSZ" for the given time (UTC, to the second).
std::string UtcTimestamp(std::time_t t);
// utcTimestamp of now.
std::string UtcNow();
// "YYYY-MM-DD HH:MM:SS" in local time: the prefix of log lines.
std::string LocalDateTime();

}  // namespace util
