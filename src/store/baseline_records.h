// The baseline record: control limits fixed for a characteristic from a
// stable stretch of its data, with who fixed them, from which points and
// why, and who retired them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace store {

// A point left out of a baseline, with the engineer's reason.
struct ExcludedPoint {
  int64_t Index = 0;  // position in the chart's points, from 0
  std::string Reason;
};

// Members in the order of the JSON form. Attribute baselines keep p̄, ū or c̄
// in CL and leave Sigma and every limit absent. A baseline is in force
// until RetiredAt is set; nothing else of it ever changes.
struct Baseline {
  int64_t ID = 0;
  int64_t CharacteristicID = 0;
  std::string CreatedAt;  // UTC, set by the database
  std::string CreatedBy;
  std::string Reason;
  int64_t Points = 0;
  std::string ChartType;
  int64_t SubgroupSize = 0;
  double CL = 0;
  std::optional<double> Sigma;
  std::optional<double> UCL;
  std::optional<double> LCL;
  std::optional<double> CLR;  // R̄, S̄ or MR̄
  std::optional<double> UCLR;
  std::optional<double> LCLR;
  std::vector<ExcludedPoint> Excluded;
  std::string Source;  // the protocol number the values came from, or the draft
  std::optional<std::string> RetiredAt;
  std::optional<std::string> RetiredBy;
  std::optional<std::string> RetireReason;
};

}  // namespace store
