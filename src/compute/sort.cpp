#include "compute/sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace compute::detail {

namespace {

constexpr size_t kRadixFrom = 2048;  // below this std::sort is as quick
constexpr int kDigitBits = 11;
constexpr int kDigits = (64 + kDigitBits - 1) / kDigitBits;  // 6 passes at most
constexpr size_t kBuckets = size_t{1} << kDigitBits;
constexpr std::uint64_t kSign = std::uint64_t{1} << 63;

// Unsigned keys in the order of the doubles: negatives flipped entirely,
// positives with the sign bit set.
std::uint64_t KeyOf(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  return (bits & kSign) ? ~bits : bits | kSign;
}

size_t Digit(std::uint64_t key, int pass) { return (key >> (pass * kDigitBits)) & (kBuckets - 1); }

// LSD radix sort of keys[0, n); spare is scratch space of the same size. The
// sorted keys end in `keys` (the buffers are swapped as needed).
void RadixSort(std::unique_ptr<std::uint64_t[]>& keys, size_t n) {
  std::vector<std::array<size_t, kBuckets>> counts(kDigits);
  for (auto& c : counts) c.fill(0);
  for (size_t i = 0; i < n; ++i) {
    for (int p = 0; p < kDigits; ++p) ++counts[p][Digit(keys[i], p)];
  }
  // Uninitialised on purpose: every slot is written before it is read.
  std::unique_ptr<std::uint64_t[]> spare(new std::uint64_t[n]);
  for (int p = 0; p < kDigits; ++p) {
    std::array<size_t, kBuckets>& c = counts[p];
    if (c[Digit(keys[0], p)] == n) continue;  // every key shares this digit
    size_t offset = 0;
    for (size_t& slot : c) {
      const size_t count = slot;
      slot = offset;
      offset += count;
    }
    for (size_t i = 0; i < n; ++i) {
      const std::uint64_t key = keys[i];
      spare[c[Digit(key, p)]++] = key;
    }
    keys.swap(spare);
  }
}

}  // namespace

SortedValues::SortedValues(std::span<const double> values)
    : n_(values.size()), keys_(new std::uint64_t[values.size()]) {
  for (size_t i = 0; i < n_; ++i) keys_[i] = KeyOf(values[i]);
  if (n_ < kRadixFrom) {
    std::sort(keys_.get(), keys_.get() + n_);
  } else {
    RadixSort(keys_, n_);
  }
}

double SortedValues::operator[](size_t i) const {
  const std::uint64_t key = keys_[i];
  return std::bit_cast<double>((key & kSign) ? key & ~kSign : ~key);
}

}  // namespace compute::detail
