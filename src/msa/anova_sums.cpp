#include "msa/anova_sums.h"

#include <algorithm>

namespace msa {

OneWaySums OneWay(std::span<const std::vector<double>> groups) {
  OneWaySums s;
  if (groups.empty() || groups.front().empty()) return s;
  s.Shift = groups.front().front();
  int64_t count = 0;
  double weighted = 0;
  for (const std::vector<double>& g : groups) {
    // A group of equal values has exactly that mean, so exact repeats leave
    // a within sum of exactly 0.
    double sum = 0;
    bool equal = true;
    for (double x : g) {
      sum += x - s.Shift;
      equal = equal && x == g.front();
    }
    const double m = equal ? g.front() - s.Shift : sum / static_cast<double>(g.size());
    s.Centred.push_back(m);
    weighted += static_cast<double>(g.size()) * m;
    count += static_cast<int64_t>(g.size());
  }
  // Equal group means give exactly that grand mean, so groups that agree
  // leave a between sum of exactly 0.
  const bool allEqual = std::all_of(s.Centred.begin(), s.Centred.end(), [&](double m) { return m == s.Centred[0]; });
  s.GrandCentred = allEqual ? s.Centred[0] : weighted / static_cast<double>(count);
  for (size_t g = 0; g < groups.size(); ++g) {
    const double d = s.Centred[g] - s.GrandCentred;
    s.Between += static_cast<double>(groups[g].size()) * d * d;
    for (double x : groups[g]) {
      const double e = (x - s.Shift) - s.Centred[g];
      s.Within += e * e;
    }
  }
  s.DfBetween = static_cast<int64_t>(groups.size()) - 1;
  s.DfWithin = count - static_cast<int64_t>(groups.size());
  return s;
}

}  // namespace msa
