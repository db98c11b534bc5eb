// Fits one distribution model to the values read from standard input and
// prints its parameters and A², one "name value" per line, for the
// cross-check against scipy (fits_vs_scipy.py). An error prints its text
// and exits 1.
#include <cstdio>
#include <iostream>
#include <vector>

#include "compute/capability_model.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fit_tool MODEL < values\n");
    return 2;
  }
  std::vector<double> values;
  for (double x; std::cin >> x;) values.push_back(x);
  auto r = compute::FitCapabilityModel(values, compute::Tolerances{}, argv[1]);
  if (!r) {
    std::printf("error %s\n", r.error().message().c_str());
    return 1;
  }
  for (const auto& [name, value] : compute::ModelParameters(r->Model.Fit)) {
    std::printf("%.*s %.17g\n", static_cast<int>(name.size()), name.data(), value);
  }
  std::printf("a2 %.17g\n", r->Model.A2.value_or(-1));
  return 0;
}
