// The Western Electric set's run length: a Markov chain whose state is what
// the rules still need to know of the points seen.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

#include "compute/errors.h"
#include "compute/run_length.h"

namespace compute {

namespace {

// Where a point inside the 3σ limits falls: its side of the centre line and
// the whole sigmas between them (0, 1 or 2).
struct Zone {
  int Side;
  int Level;
  double P;  // its probability
};

// What the rules still need of the points seen: how many (up to 4: a window
// is judged only once it is full), the last four newest first as side ×
// sigmas (the first two up to 2, the others up to 1, as far as the windows
// of 3 and 5 look; 0 for zone C, whose side only the run needs) and the run
// on one side.
struct State {
  int Seen = 0;
  std::array<int, 4> Last{};
  int RunSide = 0;
  int RunLength = 0;

  auto operator<=>(const State&) const = default;
};

// The six zones inside the limits for a point N(shift, 1).
std::array<Zone, 6> Zones(double shift) {
  const auto upper = [](double x) { return 0.5 * std::erfc(x / std::numbers::sqrt2); };
  std::array<Zone, 6> out{};
  size_t i = 0;
  for (int side : {1, -1}) {
    const double mean = side * shift;  // side·x ~ N(side·shift, 1)
    for (int level = 0; level < 3; ++level) out[i++] = {side, level, upper(level - mean) - upper(level + 1 - mean)};
  }
  return out;
}

// Whether the point `z` after `s` completes "2 of 3 at 2σ" or "4 of 5 at
// 1σ", as kOfNBeyond judges them: on either side, since the first full
// window may hold a pattern that the newest point did not add to.
bool CompletesWindow(const State& s, const Zone& z, int seen) {
  const auto count = [&](int window, int level, int side) {
    int n = z.Side == side && z.Level >= level ? 1 : 0;
    for (int i = 0; i < window - 1; ++i) n += side * s.Last[static_cast<size_t>(i)] >= level ? 1 : 0;
    return n;
  };
  for (int side : {1, -1}) {
    if (seen >= 3 && count(3, 2, side) >= 2) return true;
    if (seen >= 5 && count(5, 1, side) >= 4) return true;
  }
  return false;
}

// The state after the point `z`; false when the point signals.
bool Step(const State& s, const Zone& z, State& next) {
  const int seen = s.Seen + 1;
  const int run = z.Side == s.RunSide ? s.RunLength + 1 : 1;
  if (run >= 8 || CompletesWindow(s, z, seen)) return false;
  next.Seen = std::min(seen, 4);
  next.RunSide = z.Side;
  next.RunLength = run;
  next.Last = {z.Side * z.Level, s.Last[0], std::clamp(s.Last[1], -1, 1), std::clamp(s.Last[2], -1, 1)};
  return true;
}

struct Transition {
  size_t To;
  double P;
};

}  // namespace

util::Result<double> WesternElectricARL(double shift) {
  if (!std::isfinite(shift)) return ErrNotFiniteIn;
  if (std::fabs(shift) > 10) return ErrARLShift;
  const std::array<Zone, 6> zones = Zones(shift);

  // The states reachable from the start, each with its transitions; the
  // mass that leaves them (a signal) is the rest to 1.
  std::map<State, size_t> index{{State{}, 0}};
  std::vector<State> states{State{}};
  std::vector<std::vector<Transition>> moves;
  for (size_t q = 0; q < states.size(); ++q) {
    std::vector<Transition> row;
    for (const Zone& z : zones) {
      State next;
      if (!Step(states[q], z, next)) continue;
      auto [it, added] = index.try_emplace(next, states.size());
      if (added) states.push_back(next);
      row.push_back({it->second, z.P});
    }
    moves.push_back(std::move(row));
  }

  // ARL = Σ P(no signal in the first t points), t ≥ 0: the chain is carried
  // until the mass left is negligible.
  std::vector<double> mass(states.size(), 0.0);
  std::vector<double> next(states.size());
  mass[0] = 1;
  double arl = 0;
  for (double alive = 1; alive > 1e-15;) {
    arl += alive;
    std::fill(next.begin(), next.end(), 0.0);
    for (size_t i = 0; i < states.size(); ++i) {
      if (mass[i] == 0) continue;
      for (const Transition& t : moves[i]) next[t.To] += mass[i] * t.P;
    }
    mass.swap(next);
    alive = 0;
    for (double m : mass) alive += m;
  }
  return arl;
}

}  // namespace compute
