// The report as plain text for the terminal (`kvarta --verify`): the
// verdict, the installation facts and problems, then one line per case.
#pragma once

#include <string>

#include "verification/report.h"

namespace verification {

std::string ReportText(const Report& r);

}  // namespace verification
