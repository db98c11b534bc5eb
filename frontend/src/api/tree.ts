// The catalogue tree: active products, their active operations and
// characteristics, each characteristic with the chart it opens with.
import type { Characteristic, Operation, Product } from "./catalog";
import type { ApiClient } from "./client";

export interface TreeCharacteristic extends Characteristic {
  suggestedChart: string;
}

export interface TreeOperation extends Operation {
  characteristics: TreeCharacteristic[];
}

export interface TreeProduct extends Product {
  operations: TreeOperation[];
}

export function getTree(api: ApiClient): Promise<TreeProduct[]> {
  return api.get<TreeProduct[]>("/api/tree");
}
