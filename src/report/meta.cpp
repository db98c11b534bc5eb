#include "report/meta.h"

#include "report/texts.h"
#include "util/utf8.h"

namespace report {

std::string Meta::VoidNotice() const {
  if (util::TrimSpace(VoidedAt).empty()) return "";
  std::string out(text::kVoidPrefix);
  out += VoidedAt;
  if (!VoidedBy.empty()) out += " · " + VoidedBy;
  if (!VoidReason.empty()) out += std::string(text::kVoidReason) + VoidReason;
  out += text::kVoidSuffix;
  return out;
}

}  // namespace report
