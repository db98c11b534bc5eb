import { describe, expect, it } from "vitest";
import { DEFAULT_DETECTOR_TEXTS, PARAM_CHECKS, readDetectorParams, type DetectorTexts } from "./detector-params";

const texts = (change: Partial<DetectorTexts>): DetectorTexts => ({ ...DEFAULT_DETECTOR_TEXTS, ...change });

describe("readDetectorParams", () => {
  it("reads the defaults with a decimal comma", () => {
    expect(readDetectorParams("ewma", DEFAULT_DETECTOR_TEXTS)).toEqual({ params: { kind: "ewma", lambda: 0.2, l: 3 } });
    expect(readDetectorParams("cusum", DEFAULT_DETECTOR_TEXTS)).toEqual({ params: { kind: "cusum", k: 0.5, h: 5 } });
  });

  it.each<["ewma" | "cusum", Partial<DetectorTexts>, keyof DetectorTexts]>([
    ["ewma", { lambda: "0" }, "lambda"],
    ["ewma", { lambda: "1,5" }, "lambda"],
    ["ewma", { lambda: "" }, "lambda"],
    ["ewma", { l: "-3" }, "l"],
    ["ewma", { l: "три" }, "l"],
    ["cusum", { k: "-0,1" }, "k"],
    ["cusum", { h: "0" }, "h"],
  ])("%s with %o is refused on %s", (mode, change, field) => {
    expect(readDetectorParams(mode, texts(change))).toEqual({ error: PARAM_CHECKS[field], field });
  });

  it("takes λ = 1 and k = 0, and ignores the other mode's texts", () => {
    expect(readDetectorParams("ewma", texts({ lambda: "1", k: "x" }))).toEqual({
      params: { kind: "ewma", lambda: 1, l: 3 },
    });
    expect(readDetectorParams("cusum", texts({ k: "0", lambda: "x" }))).toEqual({
      params: { kind: "cusum", k: 0, h: 5 },
    });
  });
});
