// The four Shewhart charts for counted characteristics: p (fraction
// nonconforming, sizes may vary), np (number nonconforming, one size), c
// (nonconformities per sample) and u (nonconformities per unit, sizes may
// vary). Rule hits are left empty for the caller.
//
// Validation, in this order: fewer than 2 counts → ErrAttrTooFew; a negative
// count → ErrAttrNegative; then the sizes (see each function). Sums are exact
// (128-bit), so no count is too large.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "compute/types.h"
#include "util/error.h"

namespace compute {

// Each takes an optional fixed centre (a baseline's p̄, c̄ or ū; for "NP"
// p̄): the centre line and every limit then follow from it, while
// CapabilityP stays the data's own.

// Sizes: as many as counts, else ErrAttrSizes; then sample by sample a size
// ≤ 0 → ErrAttrSizes, a count above its size → ErrAttrOverCount.
util::Result<AttributeResult> ComputeP(std::span<const std::int64_t> counts, std::span<const std::int64_t> sizes,
                                       std::optional<double> fixed = std::nullopt);
// n ≤ 0 → ErrAttrSizes; a count above n → ErrAttrOverCount.
util::Result<AttributeResult> ComputeNP(std::span<const std::int64_t> counts, std::int64_t n,
                                        std::optional<double> fixed = std::nullopt);
util::Result<AttributeResult> ComputeC(std::span<const std::int64_t> counts,
                                       std::optional<double> fixed = std::nullopt);
// Sizes as ComputeP, without the count-versus-size test.
util::Result<AttributeResult> ComputeU(std::span<const std::int64_t> counts, std::span<const std::int64_t> sizes,
                                       std::optional<double> fixed = std::nullopt);

}  // namespace compute
