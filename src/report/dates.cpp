#include "report/dates.h"

#include <cstdio>

#include "report/texts.h"
#include "util/utf8.h"

namespace report {

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
Day daysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<Day>(era) * 146097 + doe - 719468;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::optional<Day> civil(int y, int m, int d) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return std::nullopt;
  const int last = kDays[m - 1] + (m == 2 && leap(y) ? 1 : 0);
  if (d > last) return std::nullopt;
  return daysFromCivil(y, m, d);
}

// Reads exactly n digits at s[at]; advances at.
bool digits(std::string_view s, size_t& at, size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = s[at + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  at += n;
  return true;
}

// One or two digits at s[at].
bool shortNumber(std::string_view s, size_t& at, int& out) {
  if (!digits(s, at, 1, out)) return false;
  int second = 0;
  size_t next = at;
  if (digits(s, next, 1, second)) {
    out = out * 10 + second;
    at = next;
  }
  return true;
}

bool literal(std::string_view s, size_t& at, char c) {
  if (at >= s.size() || s[at] != c) return false;
  ++at;
  return true;
}

// yyyy-mm-dd from s[0]; `at` ends after it.
std::optional<Day> isoDate(std::string_view s, size_t& at) {
  int y = 0, m = 0, d = 0;
  at = 0;
  if (!digits(s, at, 4, y) || !literal(s, at, '-') || !digits(s, at, 2, m) || !literal(s, at, '-') ||
      !digits(s, at, 2, d))
    return std::nullopt;
  return civil(y, m, d);
}

std::optional<Day> dottedDate(std::string_view s, bool shortParts) {
  int y = 0, m = 0, d = 0;
  size_t at = 0;
  auto part = [&](int& out) { return shortParts ? shortNumber(s, at, out) : digits(s, at, 2, out); };
  if (!part(d) || !literal(s, at, '.') || !part(m) || !literal(s, at, '.') || !digits(s, at, 4, y) || at != s.size())
    return std::nullopt;
  return civil(y, m, d);
}

// hh:mm:ss with its ranges.
bool clock(std::string_view s, size_t& at) {
  int h = 0, mi = 0, sec = 0;
  if (!digits(s, at, 2, h) || !literal(s, at, ':') || !digits(s, at, 2, mi) || !literal(s, at, ':') ||
      !digits(s, at, 2, sec))
    return false;
  return h <= 23 && mi <= 59 && sec <= 59;
}

// 2024-05-31T14:03:00 followed by an optional fraction and a zone (Z or
// ±hh:mm) when zoned, or by nothing when not.
std::optional<Day> dateTime(std::string_view s, bool zoned) {
  size_t at = 0;
  auto day = isoDate(s, at);
  if (!day || !literal(s, at, 'T') || !clock(s, at)) return std::nullopt;
  if (!zoned) return at == s.size() ? day : std::nullopt;
  if (at < s.size() && s[at] == '.') {
    size_t start = ++at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    if (at == start) return std::nullopt;
  }
  if (at < s.size() && s[at] == 'Z') return at + 1 == s.size() ? day : std::nullopt;
  if (at >= s.size() || (s[at] != '+' && s[at] != '-')) return std::nullopt;
  ++at;
  int zh = 0, zm = 0;
  if (!digits(s, at, 2, zh) || !literal(s, at, ':') || !digits(s, at, 2, zm) || at != s.size()) return std::nullopt;
  if (zh > 23 || zm > 59) return std::nullopt;
  return day;
}

std::optional<Day> plainISODate(std::string_view s) {
  size_t at = 0;
  auto day = isoDate(s, at);
  return day && at == s.size() ? day : std::nullopt;
}

std::string expiredNote(std::optional<Day> until, std::optional<Day> protocol, Day fallback) {
  if (!until) return "";
  const Day reference = protocol ? *protocol : fallback;
  if (*until >= reference) return "";
  return std::string(text::kVerificationExpired) + dayText(*until);
}

}  // namespace

std::optional<Day> parseSPCDate(std::string_view text) {
  const std::string s = util::trimSpace(text);
  if (s.empty()) return std::nullopt;
  if (auto d = plainISODate(s)) return d;
  if (auto d = dottedDate(s, false)) return d;
  if (auto d = dateTime(s, true)) return d;
  return dateTime(s, false);
}

std::optional<Day> grrParseDate(std::string_view text) {
  const std::string s = util::trimSpace(text);
  if (s.empty()) return std::nullopt;
  if (auto d = plainISODate(s)) return d;
  if (auto d = dottedDate(s, false)) return d;
  return dottedDate(s, true);
}

std::string dayText(Day day) {
  // Civil date from days (inverse of daysFromCivil).
  const Day z = day + 719468;
  const Day era = (z >= 0 ? z : z - 146096) / 146097;
  const Day doe = z - era * 146097;
  const Day yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const Day doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const Day mp = (5 * doy + 2) / 153;
  const Day d = doy - (153 * mp + 2) / 5 + 1;
  const Day m = mp < 10 ? mp + 3 : mp - 9;
  const Day y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", static_cast<int>(d), static_cast<int>(m), static_cast<int>(y));
  return buf;
}

Day utcDay(std::time_t t) {
  const std::time_t perDay = 86400;
  return static_cast<Day>(t >= 0 ? t / perDay : (t - perDay + 1) / perDay);
}

Day localDay(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string spcVerificationNote(std::string_view verifiedUntil, std::string_view protocolDate, std::time_t now) {
  return expiredNote(parseSPCDate(verifiedUntil), parseSPCDate(protocolDate), utcDay(now));
}

std::string grrVerificationWarning(std::string_view verifiedUntil, std::string_view protocolDate, std::time_t now) {
  return expiredNote(grrParseDate(verifiedUntil), grrParseDate(protocolDate), localDay(now));
}

}  // namespace report
