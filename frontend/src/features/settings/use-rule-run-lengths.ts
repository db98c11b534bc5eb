// The average run lengths of the three rule sets, asked for once when the
// settings open: they are fixed figures of the program.
import { useEffect, useState } from "react";
import { errorMessage } from "../../api/client";
import { useApi } from "../../api/context";
import { runLengths, type RuleSetCode, type RunLengths } from "../../api/run-lengths";

export type RuleRunLengths =
  | { state: "loading" }
  | { state: "failed"; message: string }
  | { state: "ready"; sets: Record<RuleSetCode, RunLengths> };

export function useRuleRunLengths(): RuleRunLengths {
  const api = useApi();
  const [out, setOut] = useState<RuleRunLengths>({ state: "loading" });
  useEffect(() => {
    const ctl = new AbortController();
    const ask = (ruleSet: RuleSetCode) => runLengths(api, { kind: "rules", ruleSet }, ctl.signal);
    Promise.all([ask("GOST"), ask("NELSON"), ask("WE")]).then(
      ([gost, nelson, we]) => setOut({ state: "ready", sets: { GOST: gost, NELSON: nelson, WE: we } }),
      (e: unknown) => !ctl.signal.aborted && setOut({ state: "failed", message: errorMessage(e) }),
    );
    return () => ctl.abort();
  }, [api]);
  return out;
}
