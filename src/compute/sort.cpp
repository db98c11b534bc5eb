#include "compute/sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace compute::detail {

namespace {

constexpr size_t kRadixFrom = 2048;  // below this std::sort is as quick
constexpr int kDigitBits = 11;
constexpr int kDigits = (64 + kDigitBits - 1) / kDigitBits;  // 6 passes
constexpr size_t kBuckets = size_t{1} << kDigitBits;
constexpr std::uint64_t kSign = std::uint64_t{1} << 63;

// Unsigned keys in the order of the doubles: negatives flipped entirely,
// positives with the sign bit set.
std::uint64_t keyOf(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  return (bits & kSign) ? ~bits : bits | kSign;
}

double valueOf(std::uint64_t key) {
  return std::bit_cast<double>((key & kSign) ? key & ~kSign : ~key);
}

size_t digit(std::uint64_t key, int pass) { return (key >> (pass * kDigitBits)) & (kBuckets - 1); }

}  // namespace

void sortAscending(std::vector<double>& v) {
  const size_t n = v.size();
  if (n < kRadixFrom) {
    std::sort(v.begin(), v.end());
    return;
  }
  std::vector<std::uint64_t> keys(n);
  std::vector<std::uint64_t> spare(n);
  std::vector<std::array<size_t, kBuckets>> counts(kDigits);
  for (auto& c : counts) c.fill(0);
  for (size_t i = 0; i < n; ++i) {
    keys[i] = keyOf(v[i]);
    for (int p = 0; p < kDigits; ++p) ++counts[p][digit(keys[i], p)];
  }
  for (int p = 0; p < kDigits; ++p) {
    std::array<size_t, kBuckets>& c = counts[p];
    if (c[digit(keys[0], p)] == n) continue;  // every key shares this digit
    size_t offset = 0;
    for (size_t& slot : c) {
      const size_t count = slot;
      slot = offset;
      offset += count;
    }
    for (std::uint64_t key : keys) spare[c[digit(key, p)]++] = key;
    keys.swap(spare);
  }
  for (size_t i = 0; i < n; ++i) v[i] = valueOf(keys[i]);
}

}  // namespace compute::detail
