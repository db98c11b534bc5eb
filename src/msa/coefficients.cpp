#include "msa/coefficients.h"

namespace msa {

const std::map<int, double>& K1ByTrials() {
  static const std::map<int, double> table{{2, 0.8862}, {3, 0.5908}};
  return table;
}

const std::map<int, double>& K2ByOperators() {
  static const std::map<int, double> table{{2, 0.7071}, {3, 0.5231}};
  return table;
}

const std::map<int, double>& K3ByParts() {
  static const std::map<int, double> table{
      {2, 0.7071}, {3, 0.5231}, {4, 0.4467}, {5, 0.403},   {6, 0.3742},
      {7, 0.3534}, {8, 0.3375}, {9, 0.3249}, {10, 0.3146},
  };
  return table;
}

const std::map<int, double>& D2StarM2() {
  static const std::map<int, double> table{
      {1, 1.41}, {2, 1.28}, {3, 1.23}, {4, 1.21}, {5, 1.19}, {6, 1.18}, {7, 1.17}, {8, 1.17}, {9, 1.16}, {10, 1.16},
  };
  return table;
}

}  // namespace msa
