// How the results are shown: histogram bins, tolerance lines, point labels,
// the early detectors and the explanation drawer.
import { useState } from "react";
import type { Explain } from "./explain";
import type { DetectMode } from "./use-computation";

export function useResultView() {
  const [bins, setBins] = useState(0);
  const [showTolerances, setShowTolerances] = useState(true);
  const [labels, setLabels] = useState(false);
  const [detectMode, setDetectMode] = useState<DetectMode>("off");
  const [useNominal, setUseNominal] = useState(false);
  const [explain, setExplain] = useState<Explain | null>(null);
  return {
    bins,
    setBins,
    showTolerances,
    setShowTolerances,
    labels,
    setLabels,
    detectMode,
    setDetectMode,
    useNominal,
    setUseNominal,
    explain,
    setExplain,
  };
}

export type ResultView = ReturnType<typeof useResultView>;
