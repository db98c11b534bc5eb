// What the gauge R&R tab works with besides its cells: the characteristics
// a study may be linked to, and a computed result with what produced it.
import type { GrrRequest, GrrResult } from "../../api/msa";
import type { TreeProduct } from "../../api/tree";

/** A variable characteristic of the tree with where it hangs. */
export interface CharacteristicChoice {
  id: number;
  label: string;
  name: string;
  unit: string;
  lsl: number | null;
  usl: number | null;
  instrumentId: number | null;
  workshop: string;
  partName: string;
  drawingNo: string;
}

/** The variable characteristics of the tree, labelled "product ▸ operation ▸ characteristic". */
export function characteristicChoices(tree: TreeProduct[]): CharacteristicChoice[] {
  return tree.flatMap((p) =>
    p.operations.flatMap((o) =>
      o.characteristics
        .filter((c) => c.dataKind !== "attribute")
        .map((c) => ({
          id: c.id,
          label: `${p.name} ▸ ${o.name} ▸ ${c.name}`,
          name: c.name,
          unit: c.unit,
          lsl: c.lsl,
          usl: c.usl,
          instrumentId: c.instrumentId,
          workshop: o.workshop,
          partName: p.name,
          drawingNo: p.drawingNo,
        })),
    ),
  );
}

/** The answer with what produced it. */
export interface Outcome {
  answer: GrrResult;
  request: GrrRequest;
  completeParts: number;
  parts: number;
}
