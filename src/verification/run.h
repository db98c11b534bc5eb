// One run of the verification: the installation checked, every case of the
// suite run, the verdict (passed only when the installation matches its
// manifest and every case passes), time and user. The command line
// (`kvarta --verify`) and the endpoint run the same.
#pragma once

#include <string>
#include <vector>

#include "verification/case.h"
#include "verification/installation.h"
#include "verification/report.h"

namespace verification {

Report Run(const InstallationInputs& setup, const std::vector<Case>& cases, std::string user);

}  // namespace verification
