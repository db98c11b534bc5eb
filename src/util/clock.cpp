#include "util/clock.h"

#include <chrono>

namespace util {

std::string UtcTimestamp(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

namespace {

// The precise wall clock, as SQLite's 'now' reads it: std::time may read a
// coarse clock that lags it by a few milliseconds, so around a second's turn
// a time taken here after a database write could precede the write's own.
std::time_t NowSeconds() { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); }

}  // namespace

std::string UtcNow() { return UtcTimestamp(NowSeconds()); }

std::string LocalDateTime() {
  std::time_t t = NowSeconds();
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

}  // namespace util
