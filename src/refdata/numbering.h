// Protocol numbering: SPC and MSA protocols are numbered separately from a
// template and a counter of the configuration document.
//
// Placeholders, each replaced wherever it occurs, in one left-to-right pass
// (text put in by a replacement is not searched again):
//   {ЦЕХ}  the workshop, white space trimmed at both ends ("" when none)
//   {ГГГГ} the year of the local clock, at least 4 digits
//   {ММ}   the month of the local clock, 01 to 12 (Cyrillic Эм)
//   {NNN}  the new counter value, at least 3 digits (1000 written in full)
// The counter holds the last number issued; it is never reset.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/error.h"

namespace refdata {

// The class of the kind error below (an endpoint answers it with 400).
inline const util::ErrorClass ErrProtocolKind{"вид протокола должен быть SPC или MSA"};
// The workshop, the template or the number it gives is over its length
// limit (util/text_limits.h); nothing is drawn.
inline const util::ErrorClass ErrNumberText{"номер протокола не составлен: слишком длинный текст"};

// "SPC" or "MSA": kind trimmed and upper-cased, empty meaning "SPC".
// Anything else: "вид протокола должен быть SPC или MSA, получено %q" with
// the kind as it arrived, class ErrProtocolKind.
util::Result<std::string> NormalizeKind(std::string_view kind);

// The template with its placeholders replaced (see above); workshop is
// trimmed here.
std::string FormatProtocolNo(std::string_view tmpl, std::string_view workshop, int year, int month, int64_t counter);

// Process().NextProtocolNoKind: normalises the kind (its error ends the
// draw), then, holding the configuration lock exclusively to the end, takes
// the current document, picks the kind's template (blank after trimming:
// the kind's default) and counter, advances the counter by one, builds the
// number from the local clock, stores the whole document and caches it.
// Failures: the kind error; "счётчик номеров %s исчерпан" (kind) when the
// counter is at the largest integer; the storage error unchanged. On any
// failure the cached and stored counters stay as they were.
util::Result<std::string> NextProtocolNoKind(std::string_view workshop, std::string_view kind);

}  // namespace refdata
