#include "store/journal_rules.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <utility>

#include "util/utf8.h"

namespace store::detail {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::string KindFromSnapshot(std::string_view snapshot) {
  auto v = nlohmann::json::parse(snapshot, nullptr, false);
  if (v.is_object()) {
    auto it = v.find("chartType");
    if (it != v.end() && it->is_string() && EqualsIgnoringCase(it->get_ref<const std::string&>(), "GRR"))
      return kKindMSA;
  }
  return kKindSPC;
}

JournalBounds JournalBoundsOf(std::string_view from, std::string_view to, std::string_view kind) {
  JournalBounds b;
  if (!from.empty()) b.From = from.size() == 10 ? std::string(from) + "T00:00:00Z" : std::string(from);
  if (!to.empty()) b.To = to.size() == 10 ? std::string(to) + "T23:59:59Z" : std::string(to);
  b.Kind = util::TrimSpace(kind);
  return b;
}

void SummaryTally::Add(const std::string& part, std::string_view kind, std::string_view status, bool voided,
                       int64_t n) {
  if (voided) {
    counts_.Voided += n;
    return;
  }
  counts_.Total += n;
  if (kind == kKindSPC) counts_.ByKind.SPC += n;
  if (kind == kKindMSA) counts_.ByKind.MSA += n;
  if (status == "excellent") counts_.ByStatus.Excellent += n;
  if (status == "acceptable") counts_.ByStatus.Acceptable += n;
  if (status == "warning") counts_.ByStatus.Warning += n;
  if (status == "critical") counts_.ByStatus.Critical += n;
  if (status == "grr-acceptable") counts_.GRR.Acceptable += n;
  if (status == "grr-conditional") counts_.GRR.Conditional += n;
  if (status == "grr-unacceptable") counts_.GRR.Unacceptable += n;
  ProtocolProductStat& p = products_[part];
  p.PartName = part;
  p.Total += n;
  if (status == "critical") p.Critical += n;
}

ProtocolSummaryReport SummaryTally::Finish(ProtocolSummaryReport report) {
  report.Total = counts_.Total;
  report.ByStatus = counts_.ByStatus;
  report.ByKind = counts_.ByKind;
  report.GRR = counts_.GRR;
  report.Voided = counts_.Voided;
  report.ByProduct.clear();
  for (auto& [name, stat] : products_) report.ByProduct.push_back(std::move(stat));
  products_.clear();
  // Most critical first; equal ones keep the order by name.
  std::stable_sort(report.ByProduct.begin(), report.ByProduct.end(),
                   [](const ProtocolProductStat& a, const ProtocolProductStat& b) { return a.Critical > b.Critical; });
  return report;
}

}  // namespace store::detail
