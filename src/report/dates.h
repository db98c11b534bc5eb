// Dates of the protocol passport: parsing of the forms people and the
// interface write, and the instrument-verification warning.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace report {

// A calendar day as days since 1970-01-01.
using Day = std::int64_t;

// The protocol dates of the SPC workbooks, after trimming: 2024-05-31,
// 31.05.2024, an RFC 3339 time with seconds and a zone (Z or ±hh:mm; the
// day as written), or 2024-05-31T14:03:00 without a zone. Invalid calendar
// dates do not parse.
std::optional<Day> ParseSPCDate(std::string_view text);

// The dates of the GRR workbook, after trimming: 2024-05-31, 31.05.2024 or
// 1.6.2024 (day and month of one or two digits).
std::optional<Day> GrrParseDate(std::string_view text);

// dd.mm.yyyy of a day.
std::string DayText(Day day);

// The UTC day of a moment; the local calendar day of a moment.
Day UtcDay(std::time_t t);
Day LocalDay(std::time_t t);

// "⚠ Поверка средства измерения истекла dd.mm.yyyy" when the verified-until
// day parses and is strictly before the protocol day (the protocol date, or
// today's UTC day when it does not parse); "" otherwise.
std::string SpcVerificationNote(std::string_view verifiedUntil, std::string_view protocolDate,
                                std::time_t now = std::time(nullptr));

// The same with grrParseDate, and today's local calendar day as the fallback.
std::string GrrVerificationWarning(std::string_view verifiedUntil, std::string_view protocolDate,
                                   std::time_t now = std::time(nullptr));

}  // namespace report
