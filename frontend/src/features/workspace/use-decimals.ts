// The decimals of the open characteristic's figures: its passport, its
// tolerance, the resolution of its instrument (read from the register when
// one is set) and, failing those, the values typed.
import { useEffect, useMemo, useState } from "react";
import type { ApiClient } from "../../api/client";
import { listInstruments } from "../../api/instruments";
import type { TreeCharacteristic } from "../../api/tree";
import { figureDecimals } from "../../lib/format/decimals";

export function useFigureDecimals(
  api: ApiClient,
  ch: Pick<TreeCharacteristic, "decimals" | "lsl" | "usl" | "instrumentId">,
  cells: readonly string[],
): number {
  const [resolution, setResolution] = useState<{ id: number; value: number | null } | null>(null);
  const instrumentId = ch.instrumentId;
  useEffect(() => {
    if (instrumentId === null) {
      return;
    }
    let live = true;
    // Without the register the figures follow the tolerance: nothing to report.
    listInstruments(api)
      .then((list) => {
        if (live) {
          setResolution({ id: instrumentId, value: list.find((i) => i.id === instrumentId)?.resolution ?? null });
        }
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [api, instrumentId]);
  const res = resolution !== null && resolution.id === instrumentId ? resolution.value : null;
  return useMemo(
    () => figureDecimals({ decimals: ch.decimals, lsl: ch.lsl, usl: ch.usl, resolution: res, values: cells }),
    [ch.decimals, ch.lsl, ch.usl, res, cells],
  );
}
