// The report as JSON (the endpoints' answer and the form kept as the last
// report): members in the records' order, absent figures null.
#pragma once

#include <string>
#include <string_view>

#include "util/error.h"
#include "verification/report.h"

namespace verification {

// Fails only on a non-finite number (never made by the suite).
util::Result<std::string> EncodeReport(const Report& r);

// The report back from its text. Fails ("отчёт проверки повреждён: …") on
// a text that is not a report of this form.
util::Result<Report> DecodeReport(std::string_view text);

}  // namespace verification
