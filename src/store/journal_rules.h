// What every store decides the same way about the protocol journal, apart
// from its SQL: the kind of a protocol read from its snapshot, the bounds of
// the journal's filter, and the period summary counted from groups of
// protocols.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "store/journal_records.h"

namespace store::detail {

// "MSA" for a snapshot object whose "chartType" is "GRR" in any letter
// case; "SPC" for every other snapshot, one that is not JSON included.
std::string KindFromSnapshot(std::string_view snapshot);

// The journal filter's values; an empty one sets no condition. A bare date
// "YYYY-MM-DD" stands for the day's first second (From) or its last (To);
// the kind is trimmed.
struct JournalBounds {
  std::string From;
  std::string To;
  std::string Kind;
};
JournalBounds JournalBoundsOf(std::string_view from, std::string_view to, std::string_view kind);

// The period summary counted from groups of protocols, each of one product,
// kind and status, voided or in force.
class SummaryTally {
 public:
  void Add(const std::string& part, std::string_view kind, std::string_view status, bool voided, int64_t n);
  // The report with the counts added so far; products most critical first,
  // equal ones by name in byte order.
  ProtocolSummaryReport Finish(ProtocolSummaryReport report);

 private:
  ProtocolSummaryReport counts_;
  std::map<std::string, ProtocolProductStat> products_;  // by name in byte order
};

}  // namespace store::detail
