// The audit chain's check as a case of the suite: the chain of the database
// the verification runs against must hold, so that the report's own audit
// record lands on an intact trail.
#include <utility>

#include "verification/cases.h"

namespace verification {

namespace {

constexpr std::string_view kGroup = "Журнал аудита";
constexpr std::string_view kName = "Цепочка хешей журнала действий";
constexpr std::string_view kQuantity = "№ первой нарушенной записи (0 — цепочка не нарушена)";

}  // namespace

Case AuditChainCase(ChainCheck check) {
  return {std::string(kGroup),
          std::string(kName),
          std::string(kQuantity),
          "0",
          [check = std::move(check)]() -> util::Result<double> {
            auto first = check();
            if (!first) return first.error();
            return static_cast<double>(*first);
          },
          kExact,
          ""};
}

}  // namespace verification
