#include "compute/rules.h"

#include <cmath>

#include "compute/texts.h"

namespace compute {

namespace {

int SideOf(double p, double cl) { return p > cl ? 1 : (p < cl ? -1 : 0); }

int StepOf(double cur, double prev) { return cur > prev ? 1 : (cur < prev ? -1 : 0); }

// Positions where a run counted by `inRun` (consecutive points passing it)
// reaches at least n.
template <typename Pred>
std::vector<int> Consecutive(std::span<const double> points, int n, Pred inRun) {
  std::vector<int> out;
  int run = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    run = inRun(points[i]) ? run + 1 : 0;
    if (run >= n) out.push_back(static_cast<int>(i));
  }
  return out;
}

void AddHit(std::vector<RuleHit>& hits, std::string_view rule, std::string_view desc, std::vector<int> indices) {
  if (indices.empty()) return;
  hits.push_back(RuleHit{std::string(rule), std::string(desc), std::move(indices)});
}

}  // namespace

std::vector<int> RunsSameSide(std::span<const double> points, int n, double cl) {
  std::vector<int> out;
  int run = 0;
  int prevSide = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const int side = SideOf(points[i], cl);
    if (side != 0 && side == prevSide) {
      ++run;
    } else {
      run = side != 0 ? 1 : 0;
    }
    prevSide = side;
    if (run >= n) out.push_back(static_cast<int>(i));
  }
  return out;
}

std::vector<int> MonotonicRuns(std::span<const double> points, int n) {
  std::vector<int> out;
  int run = 1;
  int dir = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    const int step = StepOf(points[i], points[i - 1]);
    if (step == 0) {
      run = 1;
    } else if (step == dir) {
      ++run;
    } else {
      run = 2;
    }
    dir = step;
    if (run >= n) out.push_back(static_cast<int>(i));
  }
  return out;
}

std::vector<int> AlternatingRuns(std::span<const double> points, int n) {
  std::vector<int> out;
  int run = 1;
  int prev = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    const int step = StepOf(points[i], points[i - 1]);
    if (step == 0) {
      run = 1;
    } else if (prev != 0 && step != prev) {
      ++run;
    } else {
      run = 2;
    }
    prev = step;
    if (run >= n) out.push_back(static_cast<int>(i));
  }
  return out;
}

std::vector<int> KOfNBeyond(std::span<const double> points, int k, int n, double cl, double sigma, double multiple) {
  std::vector<int> out;
  if (n <= 0) return out;
  const double dist = multiple * sigma;
  const auto up = [&](double p) { return p - cl >= dist; };
  const auto down = [&](double p) { return cl - p >= dist; };
  const size_t w = static_cast<size_t>(n);
  int ups = 0;
  int downs = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    ups += up(points[i]);
    downs += down(points[i]);
    if (i >= w) {  // the point i − n has left the window
      ups -= up(points[i - w]);
      downs -= down(points[i - w]);
    }
    if (i + 1 >= w && (ups >= k || downs >= k)) out.push_back(static_cast<int>(i));
  }
  return out;
}

std::vector<RuleHit> DetectRules(std::span<const double> points, std::string_view set, double cl, double sigma) {
  std::vector<RuleHit> hits;
  const bool zones = sigma > 0;
  if (set == kRuleSetWE) {
    AddHit(hits, "W4", text::kRuleW4, RunsSameSide(points, 8, cl));
    if (zones) {
      AddHit(hits, "W2", text::kRuleW2, KOfNBeyond(points, 2, 3, cl, sigma, 2));
      AddHit(hits, "W3", text::kRuleW3, KOfNBeyond(points, 4, 5, cl, sigma, 1));
    }
  } else if (set == kRuleSetNelson) {
    AddHit(hits, "N2", text::kRuleN2, RunsSameSide(points, 9, cl));
    AddHit(hits, "N3", text::kRuleN3, MonotonicRuns(points, 6));
    AddHit(hits, "N4", text::kRuleN4, AlternatingRuns(points, 14));
    if (zones) {
      AddHit(hits, "N5", text::kRuleN5, KOfNBeyond(points, 2, 3, cl, sigma, 2));
      AddHit(hits, "N6", text::kRuleN6, KOfNBeyond(points, 4, 5, cl, sigma, 1));
      AddHit(hits, "N7", text::kRuleN7, Consecutive(points, 15, [&](double p) { return std::fabs(p - cl) < sigma; }));
      AddHit(hits, "N8", text::kRuleN8, Consecutive(points, 8, [&](double p) { return std::fabs(p - cl) >= sigma; }));
    }
  } else {
    AddHit(hits, "G2", text::kRuleG2, RunsSameSide(points, 7, cl));
    AddHit(hits, "G3", text::kRuleG3, MonotonicRuns(points, 7));
  }
  return hits;
}

}  // namespace compute
