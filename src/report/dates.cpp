#include "report/dates.h"

#include <cstdio>

#include "report/texts.h"
#include "util/utf8.h"

namespace report {

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
Day DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<Day>(era) * 146097 + doe - 719468;
}

bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::optional<Day> Civil(int y, int m, int d) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return std::nullopt;
  const int last = kDays[m - 1] + (m == 2 && Leap(y) ? 1 : 0);
  if (d > last) return std::nullopt;
  return DaysFromCivil(y, m, d);
}

// Reads exactly n digits at s[at]; advances at.
bool Digits(std::string_view s, size_t& at, size_t n, int& out) {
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
bool ShortNumber(std::string_view s, size_t& at, int& out) {
  if (!Digits(s, at, 1, out)) return false;
  int second = 0;
  size_t next = at;
  if (Digits(s, next, 1, second)) {
    out = out * 10 + second;
    at = next;
  }
  return true;
}

bool Literal(std::string_view s, size_t& at, char c) {
  if (at >= s.size() || s[at] != c) return false;
  ++at;
  return true;
}

// yyyy-mm-dd from s[0]; `at` ends after it.
std::optional<Day> IsoDate(std::string_view s, size_t& at) {
  int y = 0, m = 0, d = 0;
  at = 0;
  if (!Digits(s, at, 4, y) || !Literal(s, at, '-') || !Digits(s, at, 2, m) || !Literal(s, at, '-') ||
      !Digits(s, at, 2, d))
    return std::nullopt;
  return Civil(y, m, d);
}

std::optional<Day> DottedDate(std::string_view s, bool shortParts) {
  int y = 0, m = 0, d = 0;
  size_t at = 0;
  auto part = [&](int& out) { return shortParts ? ShortNumber(s, at, out) : Digits(s, at, 2, out); };
  if (!part(d) || !Literal(s, at, '.') || !part(m) || !Literal(s, at, '.') || !Digits(s, at, 4, y) || at != s.size())
    return std::nullopt;
  return Civil(y, m, d);
}

// hh:mm:ss with its ranges.
bool Clock(std::string_view s, size_t& at) {
  int h = 0, mi = 0, sec = 0;
  if (!Digits(s, at, 2, h) || !Literal(s, at, ':') || !Digits(s, at, 2, mi) || !Literal(s, at, ':') ||
      !Digits(s, at, 2, sec))
    return false;
  return h <= 23 && mi <= 59 && sec <= 59;
}

// 2024-05-31T14:03:00 followed by an optional fraction and a zone (Z or
// ±hh:mm) when zoned, or by nothing when not.
std::optional<Day> DateTime(std::string_view s, bool zoned) {
  size_t at = 0;
  auto day = IsoDate(s, at);
  if (!day || !Literal(s, at, 'T') || !Clock(s, at)) return std::nullopt;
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
  if (!Digits(s, at, 2, zh) || !Literal(s, at, ':') || !Digits(s, at, 2, zm) || at != s.size()) return std::nullopt;
  if (zh > 23 || zm > 59) return std::nullopt;
  return day;
}

std::optional<Day> PlainISODate(std::string_view s) {
  size_t at = 0;
  auto day = IsoDate(s, at);
  return day && at == s.size() ? day : std::nullopt;
}

std::string ExpiredNote(std::optional<Day> until, std::optional<Day> protocol, Day fallback) {
  if (!until) return "";
  const Day reference = protocol ? *protocol : fallback;
  if (*until >= reference) return "";
  return std::string(text::kVerificationExpired) + DayText(*until);
}

}  // namespace

std::optional<Day> ParseSPCDate(std::string_view text) {
  const std::string s = util::TrimSpace(text);
  if (s.empty()) return std::nullopt;
  if (auto d = PlainISODate(s)) return d;
  if (auto d = DottedDate(s, false)) return d;
  if (auto d = DateTime(s, true)) return d;
  return DateTime(s, false);
}

std::optional<Day> GrrParseDate(std::string_view text) {
  const std::string s = util::TrimSpace(text);
  if (s.empty()) return std::nullopt;
  if (auto d = PlainISODate(s)) return d;
  if (auto d = DottedDate(s, false)) return d;
  return DottedDate(s, true);
}

std::string DayText(Day day) {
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

Day UtcDay(std::time_t t) {
  const std::time_t perDay = 86400;
  return static_cast<Day>(t >= 0 ? t / perDay : (t - perDay + 1) / perDay);
}

Day LocalDay(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string SpcVerificationNote(std::string_view verifiedUntil, std::string_view protocolDate, std::time_t now) {
  return ExpiredNote(ParseSPCDate(verifiedUntil), ParseSPCDate(protocolDate), UtcDay(now));
}

std::string GrrVerificationWarning(std::string_view verifiedUntil, std::string_view protocolDate, std::time_t now) {
  return ExpiredNote(GrrParseDate(verifiedUntil), GrrParseDate(protocolDate), LocalDay(now));
}

}  // namespace report
