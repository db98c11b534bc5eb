// The catalogue tree: active products, their active operations and
// characteristics, each characteristic with the chart it opens with.
import type { ApiClient } from "./client";

export interface TreeCharacteristic {
  id: number;
  operationId: number;
  name: string;
  unit: string;
  nominal: number | null;
  lsl: number | null;
  usl: number | null;
  dataKind: string;
  subgroupSize: number;
  instrumentId: number | null;
  /** Empty when the chart is chosen automatically. */
  chartType: string;
  active: boolean;
  suggestedChart: string;
}

export interface TreeOperation {
  id: number;
  productId: number;
  name: string;
  workshop: string;
  active: boolean;
  characteristics: TreeCharacteristic[];
}

export interface TreeProduct {
  id: number;
  name: string;
  drawingNo: string;
  active: boolean;
  operations: TreeOperation[];
}

export function getTree(api: ApiClient): Promise<TreeProduct[]> {
  return api.get<TreeProduct[]>("/api/tree");
}
