// The calculation verification report as a workbook (served at
// /api/verification/xlsx): the verdict, the installation facts with the
// checksums against the manifest, then every case with its certified and
// computed value, LRE, bar and verdict. Takes the finished report.
#pragma once

#include <string>
#include <string_view>

#include "util/error.h"
#include "verification/report.h"

namespace report {

// Errors: a sheet that cannot be created, serialisation.
util::Result<std::string> BuildVerificationXLSX(const verification::Report& r);

// "Kvarta-проверка-расчётов-2026-12-16.xlsx" from the report's time.
std::string VerificationFilename(std::string_view ranAt);

}  // namespace report
