// The period summary of the protocol journal: protocols in force over a
// period counted by status, kind, gauge verdict and product, and the number
// voided. Plain values; the members are in the order of the JSON form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace store {

struct ProtocolStatusCounts {
  int64_t Excellent = 0;
  int64_t Acceptable = 0;
  int64_t Warning = 0;
  int64_t Critical = 0;
};

struct ProtocolKindCounts {
  int64_t SPC = 0;
  int64_t MSA = 0;
};

struct GRRVerdictCounts {
  int64_t Acceptable = 0;
  int64_t Conditional = 0;
  int64_t Unacceptable = 0;
};

struct ProtocolProductStat {
  std::string PartName;  // "" groups the protocols without a product
  int64_t Total = 0;
  int64_t Critical = 0;
};

struct ProtocolSummaryReport {
  std::string From;   // the lower bound as requested ("" open)
  std::string To;     // the upper bound as requested ("" open)
  int64_t Total = 0;  // protocols in force
  ProtocolStatusCounts ByStatus;
  ProtocolKindCounts ByKind;
  GRRVerdictCounts GRR;
  std::vector<ProtocolProductStat> ByProduct;  // most protocols first, then by name
  int64_t Voided = 0;
};

}  // namespace store
