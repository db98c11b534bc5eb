// The characteristic chosen in the picker, with the product and operation
// above it. Kept by the shell while the user moves between sections.
import type { TreeCharacteristic, TreeOperation, TreeProduct } from "../api/tree";

export interface Selection {
  product: TreeProduct;
  operation: TreeOperation;
  characteristic: TreeCharacteristic;
}

/** "<product> · <operation>", as recent entries show it. */
export function selectionPath(s: Pick<Selection, "product" | "operation">): string {
  return `${s.product.name} · ${s.operation.name}`;
}
