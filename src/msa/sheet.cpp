#include "msa/sheet.h"

#include <algorithm>
#include <cmath>

#include "compute/coefficients.h"
#include "msa/coefficients.h"
#include "msa/errors.h"
#include "msa/validate.h"
#include "util/utf8.h"

namespace msa {
namespace {

constexpr int kMinParts = 2;
constexpr int kMaxParts = 10;
constexpr int kMinOperators = 2;
constexpr int kMaxOperators = 3;
constexpr int kMinTrials = 2;
constexpr int kMaxTrials = 3;
constexpr int kLetters = 26;

double RangeOf(const std::vector<double>& v) {
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return *hi - *lo;
}

}  // namespace

util::Result<Dims> StudyDims(const StudyData& data) {
  const size_t p = data.size();
  if (p < kMinParts || p > kMaxParts) return ErrDims;
  const size_t o = data[0].size();
  if (o < kMinOperators || o > kMaxOperators) return ErrDims;
  const size_t r = data[0][0].size();
  if (r < kMinTrials || r > kMaxTrials) return ErrDims;
  for (const auto& part : data) {
    if (part.size() != o) return ErrRagged;
    for (const auto& cell : part) {
      if (cell.size() != r) return ErrRagged;
    }
  }
  return Dims{static_cast<int>(p), static_cast<int>(o), static_cast<int>(r)};
}

util::Result<CollectionSheet> BuildSheet(const StudyData& data) {
  auto d = StudyDims(data);
  if (!d) return d.error();
  const int p = d->Parts;
  const int o = d->Operators;
  const int r = d->Trials;
  for (const auto& part : data) {
    for (const auto& cell : part) {
      if (!AllFinite(cell)) return ErrNotFinite;
    }
  }

  CollectionSheet s;
  s.Parts = p;
  s.Operators = o;
  s.Trials = r;

  std::vector<double> allRanges;
  allRanges.reserve(static_cast<size_t>(p * o));
  std::vector<double> opMeans;
  for (int j = 0; j < o; ++j) {
    OperatorBlock b;
    b.Index = j;
    b.Label = OperatorLabel({}, j);
    b.Trials.assign(static_cast<size_t>(r), std::vector<double>(static_cast<size_t>(p)));
    std::vector<double> values;
    values.reserve(static_cast<size_t>(p * r));
    for (int i = 0; i < p; ++i) {
      const auto& cell = data[i][j];
      for (int t = 0; t < r; ++t) b.Trials[t][i] = cell[t];
      values.insert(values.end(), cell.begin(), cell.end());
      b.Means.push_back(MeanOf(cell));
      b.Ranges.push_back(RangeOf(cell));
    }
    b.Mean = MeanOf(values);
    b.RangeAvg = MeanOf(b.Ranges);
    opMeans.push_back(b.Mean);
    s.Ops.push_back(std::move(b));
  }

  for (int i = 0; i < p; ++i) {
    std::vector<double> values;
    std::vector<double> ranges;
    for (int j = 0; j < o; ++j) {
      values.insert(values.end(), data[i][j].begin(), data[i][j].end());
      ranges.push_back(s.Ops[j].Ranges[i]);
      allRanges.push_back(s.Ops[j].Ranges[i]);
    }
    s.PartMeans.push_back(MeanOf(values));
    s.PartRanges.push_back(MeanOf(ranges));
  }

  s.RBarBar = MeanOf(allRanges);
  s.XBarBar = MeanOf(s.PartMeans);
  s.XDiff = RangeOf(opMeans);
  s.Rp = RangeOf(s.PartMeans);

  // The control-chart factors for subgroups of n = r (r is 2 or 3 here).
  const compute::Coeff& f = compute::Coefficients.At(r);
  s.D4 = f.D4;
  s.A2 = f.A2;
  s.UCLR = s.D4 * s.RBarBar;
  for (int i = 0; i < p; ++i) {
    for (int j = 0; j < o; ++j) {
      if (s.Ops[j].Ranges[i] > s.UCLR) s.OutOfCtl.push_back({i, j});
    }
  }
  s.UCLX = s.XBarBar + s.A2 * s.RBarBar;
  s.LCLX = s.XBarBar - s.A2 * s.RBarBar;
  for (double m : s.PartMeans) {
    if (m > s.UCLX || m < s.LCLX) ++s.PartsOutsideX;
  }
  s.K1 = K1ByTrials().at(r);
  s.K2 = K2ByOperators().at(o);
  s.K3 = K3ByParts().at(p);

  // Sums and differences of huge values can leave the doubles; the spreads
  // and limits are built from every mean and range, so checking them (and
  // the lists) covers the sheet.
  bool finite = AllFinite(allRanges) && AllFinite(opMeans) && AllFinite(s.PartMeans) && AllFinite(s.PartRanges);
  for (const auto& b : s.Ops) finite = finite && AllFinite(b.Means) && std::isfinite(b.RangeAvg);
  if (!finite) return ErrOverflow;
  if (auto st = CheckFinite({s.RBarBar, s.XBarBar, s.XDiff, s.Rp, s.UCLR, s.UCLX, s.LCLX}); !st) {
    return st.error();
  }
  return s;
}

std::string OperatorLabel(const std::vector<std::string>& names, int i) {
  if (i >= 0 && static_cast<size_t>(i) < names.size()) {
    std::string name = util::TrimSpace(names[i]);
    if (!name.empty()) return name;
  }
  if (i >= 0 && i < kLetters) return std::string(1, static_cast<char>('A' + i));
  std::string label = "#";
  label += std::to_string(static_cast<long long>(i) + 1);
  return label;
}

}  // namespace msa
