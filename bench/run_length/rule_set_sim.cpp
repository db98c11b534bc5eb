// Simulates the average run lengths of the run-rule sets through the
// program's own DetectRules and the charts' 3σ test, and writes the figures
// the program compiles in (src/compute/rule_set_run_lengths_data.h). Also
// runs the exact chains' detectors (WE, ComputeCUSUM, ComputeEWMA) through
// the same simulation as a cross-check and prints every figure.
//
//   rule_set_sim OUT.h [RUNS]     RUNS per figure, 1000000 unless given
//
// The points are N(shift, 1) around a centre line 0 with sigma 1, from a
// Mersenne twister with a fixed seed per figure, so a run repeats exactly
// with the same standard library.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "compute/ewma_cusum.h"
#include "compute/rule_set_run_lengths.h"
#include "compute/rules.h"
#include "compute/run_length.h"

namespace {

constexpr std::uint64_t kSeed = 20261216;

// The first point (from 0) at which the detector signals, or −1 when none
// does among the points given.
using Detector = std::function<long(std::span<const double>)>;

struct Estimate {
  double Mean = 0;
  double StdError = 0;
};

// Runs of the detector, each on fresh points until it signals: a block of
// points, doubled and extended while no signal is found (the detectors judge
// each point by the points before it only, so a longer block cannot move an
// earlier signal).
Estimate Simulate(const Detector& detect, double shift, long runs, std::uint64_t seed, size_t block) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> gauss(shift, 1.0);
  std::vector<double> points;
  double sum = 0;
  double sumSq = 0;
  for (long r = 0; r < runs; ++r) {
    points.clear();
    size_t size = block;
    long first = -1;
    while (first < 0) {
      while (points.size() < size) points.push_back(gauss(rng));
      first = detect(points);
      size *= 2;
    }
    const double length = static_cast<double>(first + 1);
    sum += length;
    sumSq += length * length;
  }
  const double n = static_cast<double>(runs);
  const double mean = sum / n;
  const double var = (sumSq - n * mean * mean) / (n - 1);
  return {mean, std::sqrt(var / n)};
}

long Earliest(long a, long b) { return a < 0 ? b : (b < 0 ? a : std::min(a, b)); }

// A rule set as a chart applies it: the 3σ test (strictly beyond, as the
// charts judge their limits) and the set's rules with zones of 1σ.
Detector RuleSet(std::string_view set) {
  return [set](std::span<const double> points) {
    long first = -1;
    for (size_t i = 0; i < points.size(); ++i) {
      if (points[i] > 3 || points[i] < -3) {
        first = static_cast<long>(i);
        break;
      }
    }
    for (const compute::RuleHit& hit : compute::DetectRules(points, set, 0, 1)) {
      first = Earliest(first, hit.Indices.front());
    }
    return first;
  };
}

Detector Cusum(double k, double h) {
  return [k, h](std::span<const double> points) -> long {
    auto r = compute::ComputeCUSUM(points, 0, 1, k, h);
    return r && !r->Signals.empty() ? r->Signals.front() : -1;
  };
}

Detector Ewma(double lambda, double l) {
  return [lambda, l](std::span<const double> points) -> long {
    auto r = compute::ComputeEWMA(points, 0, 1, lambda, l);
    return r && !r->Signals.empty() ? r->Signals.front() : -1;
  };
}

void Print(const char* what, double shift, const Estimate& e, double exact) {
  std::printf("%-28s shift %.0fσ  %10.3f ± %.3f", what, shift, e.Mean, e.StdError);
  if (exact > 0) std::printf("   exact %10.3f  (%+.1f SE)", exact, (e.Mean - exact) / e.StdError);
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "rule_set_sim: укажите файл для записи: rule_set_sim OUT.h [RUNS]\n");
    return 2;
  }
  const long runs = argc > 2 ? std::stol(argv[2]) : 1000000;

  struct Row {
    const char* Set;
    Estimate InControl;
    Estimate Shifted;
  };
  std::vector<Row> rows;
  std::uint64_t seed = kSeed;
  for (const char* set : {"GOST", "NELSON"}) {
    const Estimate e0 = Simulate(RuleSet(set), 0, runs, seed++, 160);
    Print(set, 0, e0, 0);
    const Estimate e1 = Simulate(RuleSet(set), 1, runs, seed++, 32);
    Print(set, 1, e1, 0);
    rows.push_back({set, e0, e1});
  }

  // Cross-checks of the exact figures through the same simulation.
  for (double shift : {0.0, 1.0}) {
    Print("WE", shift, Simulate(RuleSet("WE"), shift, runs, seed++, shift == 0 ? 160 : 32),
          *compute::WesternElectricARL(shift));
  }
  const long fewer = runs / 10;
  for (double shift : {0.0, 1.0}) {
    Print("CUSUM k 0,5 h 5", shift, Simulate(Cusum(0.5, 5), shift, fewer, seed++, shift == 0 ? 640 : 32),
          *compute::CusumARL(0.5, 5, shift));
    Print("EWMA λ 0,2 L 3 (as drawn)", shift, Simulate(Ewma(0.2, 3), shift, fewer, seed++, shift == 0 ? 640 : 32),
          *compute::EwmaARL(0.2, 3, shift));
    Print("EWMA λ 0,05 L 2,615", shift, Simulate(Ewma(0.05, 2.615), shift, fewer, seed++, shift == 0 ? 640 : 32),
          *compute::EwmaARL(0.05, 2.615, shift));
  }

  std::ofstream out(argv[1]);
  out << "// The simulated average run lengths of the GOST and NELSON rule sets with\n"
         "// the 3σ limit test ("
      << runs << " runs per figure, seeds from " << kSeed
      << ").\n"
         "// Written by bench/run_length/rule_set_sim (bench/README.md); do not edit.\n"
         "#pragma once\n\n"
         "#include <string_view>\n\n"
         "#include \"compute/rule_set_run_lengths.h\"\n\n"
         "namespace compute {\n\n"
         "struct SimulatedRuleSet {\n"
         "  std::string_view Set;\n"
         "  RuleSetRunLengths Figures;\n"
         "};\n\n"
         "inline constexpr SimulatedRuleSet kSimulatedRuleSets[] = {\n";
  char line[256];
  for (const Row& r : rows) {
    std::snprintf(line, sizeof line, "    {\"%s\", {%.4f, %.4f, %.4f, %.4f, %ld}},\n", r.Set, r.InControl.Mean,
                  r.Shifted.Mean, r.InControl.StdError, r.Shifted.StdError, runs);
    out << line;
  }
  out << "};\n\n}  // namespace compute\n";
  return out.good() ? 0 : 1;
}
