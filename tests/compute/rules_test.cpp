#include "compute/rules.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace compute {
namespace {

using Hits = std::vector<std::pair<std::string, std::vector<int>>>;

Hits Flatten(const std::vector<RuleHit>& hits) {
  Hits out;
  for (const RuleHit& h : hits) out.emplace_back(h.Rule, h.Indices);
  return out;
}

std::vector<double> Repeat(double v, int n) { return std::vector<double>(n, v); }

std::vector<double> Concat(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(DetectRules, PatternsOfTheThreeSets) {
  std::vector<double> alternating14;
  for (int i = 0; i < 14; ++i) alternating14.push_back(i % 2);
  std::vector<double> alternatingWide;  // ±1.5σ, 8 points
  for (int i = 0; i < 8; ++i) alternatingWide.push_back(i % 2 ? -1.5 : 1.5);
  // 15 points within 0.5σ that neither stay on one side nor alternate.
  std::vector<double> zoneC;
  const double cycle[] = {0.1, -0.1, -0.2, 0.2};
  for (int i = 0; i < 15; ++i) zoneC.push_back(cycle[i % 4]);

  struct Case {
    const char* Name;
    const char* Set;
    std::vector<double> Points;
    double Cl, Sigma;
    Hits Want;
  } cases[] = {
      {"GOST 8 above", "GOST", Repeat(1, 8), 0, 0, {{"G2", {6, 7}}}},
      {"GOST run broken by a point on CL", "GOST", Concat(Concat(Repeat(1, 6), {0}), Repeat(1, 6)), 0, 0, {}},
      {"GOST rising 7", "GOST", {1, 2, 3, 4, 5, 6, 7}, 4, 0, {{"G3", {6}}}},
      {"GOST equal pair breaks the chain", "GOST", {1, 2, 3, 3, 4, 5, 6, 7}, 4, 0, {}},
      {"GOST falling 8", "GOST", {8, 7, 6, 5, 4, 3, 2, 1}, 4.5, 0, {{"G3", {6, 7}}}},
      {"lower-case nelson is GOST", "nelson", Repeat(1, 8), 0, 0, {{"G2", {6, 7}}}},
      {"empty set name is GOST", "", Repeat(1, 8), 0, 0, {{"G2", {6, 7}}}},
      {"NELSON 14 alternating", "NELSON", alternating14, 0.5, 0, {{"N4", {13}}}},
      {"NELSON 15 in zone C", "NELSON", zoneC, 0, 1, {{"N7", {14}}}},
      {"NELSON 8 outside zone C", "NELSON", alternatingWide, 0, 1, {{"N8", {7}}}},
      {"NELSON order",
       "NELSON",
       Repeat(2.5, 9),
       0,
       1,
       {{"N2", {8}}, {"N5", {2, 3, 4, 5, 6, 7, 8}}, {"N6", {4, 5, 6, 7, 8}}, {"N8", {7, 8}}}},
      {"NELSON without sigma runs no zone rule", "NELSON", Repeat(2.5, 9), 0, 0, {{"N2", {8}}}},
      {"WE sigma 0: only W4", "WE", Repeat(3, 8), 0, 0, {{"W4", {7}}}},
      {"WE order", "WE", Repeat(2.5, 8), 0, 1, {{"W4", {7}}, {"W2", {2, 3, 4, 5, 6, 7}}, {"W3", {4, 5, 6, 7}}}},
      {"WE two of three exactly at 2σ", "WE", {2, 0, 2}, 0, 1, {{"W2", {2}}}},
      {"WE one on each side", "WE", {2, 0, -2}, 0, 1, {}},
      {"WE four of five below 1σ", "WE", {-1, -1, 0, -1.5, -1}, 0, 1, {{"W3", {4}}}},
      {"no points", "NELSON", {}, 0, 1, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Flatten(DetectRules(c.Points, c.Set, c.Cl, c.Sigma)), c.Want) << c.Name;
  }
}

TEST(DetectRules, DescriptionsAreTheFixedTexts) {
  std::vector<RuleHit> g = DetectRules(std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}, "GOST", 0, 0);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].Desc, "7 подряд по одну сторону от CL (ГОСТ Р 51814.3)");
  EXPECT_EQ(g[1].Desc, "7 подряд монотонно возрастают/убывают (ГОСТ Р 51814.3)");
  std::vector<RuleHit> n = DetectRules(Repeat(2.5, 9), "NELSON", 0, 1);
  ASSERT_EQ(n.size(), 4u);
  EXPECT_EQ(n[1].Desc, "2 из 3 подряд в зоне A и дальше (одна сторона)");
  EXPECT_EQ(n[3].Desc, "8 подряд вне зоны C (смесь)");
}

TEST(Scanners, RunsAndWindows) {
  // A run of L ≥ n reports its last L − n + 1 positions; a side change restarts it.
  EXPECT_EQ(RunsSameSide(std::vector<double>{1, 1, 1, -1, -1, -1, -1}, 3, 0), (std::vector<int>{2, 5, 6}));
  // A zero step clears the direction: the next step starts a new chain of 2.
  EXPECT_EQ(MonotonicRuns(std::vector<double>{1, 2, 2, 3, 4}, 3), (std::vector<int>{4}));
  // A zero step ends an alternation.
  EXPECT_EQ(AlternatingRuns(std::vector<double>{0, 1, 0, 0, 1, 0, 1}, 4), (std::vector<int>{6}));
  // Overlapping windows are each reported by their last position.
  EXPECT_EQ(KOfNBeyond(std::vector<double>{3, 3, 0, 3, 0, 3}, 2, 3, 0, 1, 2), (std::vector<int>{2, 3, 5}));
  EXPECT_TRUE(KOfNBeyond(std::vector<double>{3, 3}, 1, 0, 0, 1, 2).empty());
  EXPECT_TRUE(KOfNBeyond(std::vector<double>{3, 3}, 2, 3, 0, 1, 2).empty());  // shorter than a window
}

}  // namespace
}  // namespace compute
