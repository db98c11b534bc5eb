#include "report/meta.h"

#include "report/texts.h"
#include "util/format.h"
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

std::string Meta::AnchorLine() const {
  if (AnchorRecord <= 0 || AnchorHash16.empty()) return "";
  return util::Format(text::kAuditAnchorFormat, AnchorRecord, AnchorHash16);
}

}  // namespace report
