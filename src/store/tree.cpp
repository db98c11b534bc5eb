#include "store/tree.h"

#include <cstdint>
#include <unordered_map>
#include <utility>

namespace store::detail {

std::vector<TreeProduct> AssembleTree(std::vector<Product> products, std::vector<Operation> operations,
                                      const std::vector<Characteristic>& characteristics) {
  std::unordered_map<int64_t, std::vector<TreeCharacteristic>> byOperation;
  for (const Characteristic& ch : characteristics) {
    byOperation[ch.OperationID].push_back(TreeCharacteristic{ch, SuggestedChart(ch)});
  }
  std::unordered_map<int64_t, std::vector<TreeOperation>> byProduct;
  for (Operation& o : operations) {
    TreeOperation t{o.ID, o.ProductID, std::move(o.Name), std::move(o.Workshop), o.Active, {}};
    if (auto it = byOperation.find(o.ID); it != byOperation.end()) t.Characteristics = std::move(it->second);
    byProduct[o.ProductID].push_back(std::move(t));
  }
  std::vector<TreeProduct> tree;
  tree.reserve(products.size());
  for (Product& p : products) {
    TreeProduct t{p.ID, std::move(p.Name), std::move(p.DrawingNo), p.Active, {}};
    if (auto it = byProduct.find(p.ID); it != byProduct.end()) t.Operations = std::move(it->second);
    tree.push_back(std::move(t));
  }
  return tree;
}

}  // namespace store::detail
