// How the results are shown: histogram bins, tolerance lines, point labels,
// the early detectors and the explanation drawer.
import { useState } from "react";
import { DEFAULT_DETECTOR_TEXTS, type DetectorTexts } from "./detector-params";
import type { Explain } from "./explain";
import type { DetectMode } from "./use-computation";

export function useResultView() {
  const [bins, setBins] = useState(0);
  const [showTolerances, setShowTolerances] = useState(true);
  const [labels, setLabels] = useState(false);
  const [detectMode, setDetectMode] = useState<DetectMode>("off");
  const [useNominal, setUseNominal] = useState(false);
  const [detectorTexts, setDetectorTexts] = useState<DetectorTexts>(DEFAULT_DETECTOR_TEXTS);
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
    detectorTexts,
    setDetectorTexts,
    explain,
    setExplain,
  };
}

export type ResultView = ReturnType<typeof useResultView>;
