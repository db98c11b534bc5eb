// Wall-clock texts used across the system.
#pragma once

#include <ctime>
#include <string>

namespace util {

// "YYYY-MM-DDTHH:MM:SSZ" for the given time (UTC, to the second).
std::string utcTimestamp(std::time_t t);
// utcTimestamp of now.
std::string utcNow();
// "YYYY-MM-DD HH:MM:SS" in local time: the prefix of log lines.
std::string localDateTime();

}  // namespace util
