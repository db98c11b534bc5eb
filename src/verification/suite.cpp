#include "verification/cases.h"

namespace verification {

std::vector<Case> Suite(util::EmbeddedFiles data) {
  std::vector<Case> all = StrdCases(data);
  for (std::vector<Case> part : {KnownAnswerCases(), RunLengthCases()}) {
    for (Case& c : part) all.push_back(std::move(c));
  }
  return all;
}

}  // namespace verification
