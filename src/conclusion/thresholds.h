// The Cpk boundaries of the process statuses, as the configuration document
// holds them (its `thresholds` member). Plain values; the configuration
// module owns the stored copy, this header only the shape and the defaults.
#pragma once

namespace conclusion {

struct Thresholds {
  double Excellent = 0;
  double Acceptable = 0;
  double Warning = 0;
};

inline constexpr Thresholds kDefaultThresholds{1.67, 1.33, 1.0};

}  // namespace conclusion
