// `kvarta --verify`: the calculation verification from the command line.
// Opens the database SPC_DB names (the usual one otherwise), runs the suite,
// prints the report on standard output, keeps it as the last report with
// its audit record (the actor is the operating system's user) and answers
// the exit status: 0 only when every check passed, 1 otherwise (failures
// to open the database or keep the report included, logged on stderr).
#pragma once

#include "api/verification.h"
#include "app/data_path.h"

namespace app {

// The program's own installed files (beside /proc/self/exe).
api::VerificationSetup InstalledVerificationSetup();

int RunVerifyCommand(const Getenv& env);

}  // namespace app
