// The characteristic's baselines, read when the workspace opens and again
// after each change; which limits the chart is drawn against.
import { useCallback, useEffect, useState } from "react";
import { activeBaseline, listBaselines, type Baseline } from "../../../api/baselines";
import { errorMessage, type ApiClient } from "../../../api/client";

export interface Baselines {
  /** The baseline in force; null when none (or not loaded yet). */
  active: Baseline | null;
  /** The recalculated (Phase I) limits are shown for comparison. */
  phaseI: boolean;
  setPhaseI: (on: boolean) => void;
  /** The baseline the computation uses: the active one unless Phase I is shown. */
  used: Baseline | null;
  error: string | null;
  reload: () => void;
}

export function useBaselines(api: ApiClient, characteristicId: number): Baselines {
  const [list, setList] = useState<Baseline[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [phaseI, setPhaseI] = useState(false);
  const [round, setRound] = useState(0);

  useEffect(() => {
    let live = true;
    listBaselines(api, characteristicId).then(
      (l) => {
        if (live) {
          setList(l);
          setError(null);
        }
      },
      (e: unknown) => {
        if (live) {
          setError(errorMessage(e));
        }
      },
    );
    return () => {
      live = false;
    };
  }, [api, characteristicId, round]);

  const reload = useCallback(() => setRound((r) => r + 1), []);
  const active = activeBaseline(list);
  return { active, phaseI, setPhaseI, used: phaseI ? null : active, error, reload };
}
