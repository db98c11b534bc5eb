// Finding a characteristic of the catalogue tree by id, with its parents.
import type { TreeProduct } from "../../api/tree";
import type { Selection } from "../../lib/selection";

export type TreeIndex = ReadonlyMap<number, Selection>;

export function indexTree(tree: readonly TreeProduct[]): TreeIndex {
  const index = new Map<number, Selection>();
  for (const product of tree) {
    for (const operation of product.operations) {
      for (const characteristic of operation.characteristics) {
        index.set(characteristic.id, { product, operation, characteristic });
      }
    }
  }
  return index;
}
