#include "verification/run.h"

#include <chrono>

#include "util/clock.h"

namespace verification {

Report Run(const InstallationInputs& setup, const std::vector<Case>& cases, std::string user) {
  const auto start = std::chrono::steady_clock::now();
  Report r;
  r.RanAt = util::UtcNow();
  r.User = std::move(user);
  r.Setup = CheckInstallation(setup);
  for (const Case& c : cases) {
    r.Cases.push_back(RunCase(c));
    (r.Cases.back().Passed ? r.CasesPassed : r.CasesFailed) += 1;
  }
  // No case at all is no verification.
  r.Passed = r.Setup.Problems.empty() && r.CasesFailed == 0 && r.CasesPassed > 0;
  r.DurationMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  return r;
}

}  // namespace verification
