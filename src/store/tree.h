// The catalogue tree assembled from its three lists, for both stores.
#pragma once

#include <vector>

#include "store/records.h"

namespace store::detail {

// Each characteristic under its operation and each operation under its
// product, keeping the order of the lists; records whose parent is not in
// the list above them are left out (an inactive parent hides its branch).
std::vector<TreeProduct> AssembleTree(std::vector<Product> products, std::vector<Operation> operations,
                                      const std::vector<Characteristic>& characteristics);

}  // namespace store::detail
