#include "verification/constructed.h"

#include <cstdlib>
#include <string>

namespace verification {

namespace {

// The double a file's "<lead>.<tenth>" reads as.
double Decimal(const std::string& lead, int tenths) {
  const std::string text = lead + "." + std::to_string(tenths);
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace

std::vector<double> NumAcc(int which) {
  if (which == 1) return {10000001, 10000003, 10000002};
  static const char* const kLead[] = {"", "", "1", "1000000", "10000000"};
  const std::string lead = kLead[which];
  std::vector<double> v{Decimal(lead, 2)};
  for (int i = 0; i < 500; ++i) {
    v.push_back(Decimal(lead, 1));
    v.push_back(Decimal(lead, 3));
  }
  return v;
}

std::vector<std::vector<double>> SmLs(int which) {
  static const char* const kLead[] = {"1", "1000000", "1000000000000"};
  static const int kPerGroup[] = {21, 201, 2001};
  const std::string lead = kLead[(which - 1) / 3];
  const int n = kPerGroup[(which - 1) % 3];
  std::vector<std::vector<double>> groups;
  for (int g = 1; g <= 9; ++g) {
    const int centre = g == 1 ? 4 : (g % 2 == 0 ? 3 : 5);
    std::vector<double> values{Decimal(lead, centre)};
    for (int i = 1; i < n; ++i) values.push_back(Decimal(lead, i % 2 == 1 ? centre - 1 : centre + 1));
    groups.push_back(std::move(values));
  }
  return groups;
}

}  // namespace verification
