// Ascending order of many doubles in linear time (internal to the module):
// the normality test orders every individual value of a chart, up to
// millions of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace compute::detail {

// The values in ascending order, as operator< orders them (−0 before +0).
// They are held as order-preserving 64-bit keys, sorted by an LSD radix sort
// (std::sort for short lists), and decoded on access; a NaN would sort after
// +Inf (or before −Inf) instead of breaking the sort.
class SortedValues {
 public:
  explicit SortedValues(std::span<const double> values);

  size_t Size() const { return n_; }
  double operator[](size_t i) const;

 private:
  size_t n_;
  std::unique_ptr<std::uint64_t[]> keys_;
};

}  // namespace compute::detail
