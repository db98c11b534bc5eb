import { describe, expect, it } from "vitest";
import { CURVE_POINTS, modelCurve, modelDensity } from "./density";

// Reference values from an independent implementation of each law
// (normal, lognormal, Weibull, folded normal, Rayleigh, Johnson SU/SB; SL as
// a shifted lognormal); Box–Cox with λ = 0 is the lognormal law and with
// λ = 1 a shifted normal one.
const KNOWN: [string, Record<string, number | string>, number, number][] = [
  ["normal", { mu: 10, sigma: 0.1 }, 10.05, 3.5206532676429823],
  ["lognormal", { mu: 0, sigma: 0.5 }, 0.5, 0.6104553041901831],
  ["lognormal", { mu: 0, sigma: 0.5 }, 2, 0.15261382604754578],
  ["weibull", { shape: 2, scale: 1 }, 0.8, 0.8436678784688777],
  ["weibull", { shape: 0.7, scale: 2 }, 0.3, 0.47440346986457776],
  ["foldedNormal", { mu: 0.3, sigma: 1 }, 0.2, 0.7490178742413114],
  ["foldedNormal", { mu: 0.3, sigma: 1 }, 1.5, 0.27313621328410714],
  ["rayleigh", { sigma: 0.01 }, 0.013, 55.84245656739609],
  ["boxCox", { lambda: 0, mu: 0.2, sigma: 0.3 }, 1.3, 1.0010633411417835],
  ["boxCox", { lambda: 1, mu: 1, sigma: 0.2 }, 2.1, 1.7603266338214976],
  ["johnson", { family: "SU", gamma: -1, delta: 2, xi: 10, lambda: 3 }, 11.5, 0.23771533133880704],
  ["johnson", { family: "SB", gamma: 0.5, delta: 0.8, xi: 2, lambda: 4 }, 3.1, 0.3852879129976212],
  ["johnson", { family: "SL", gamma: -2, delta: 1.25, xi: 5, lambda: 1 }, 7, 0.13114809105942712],
  // Reflected SL: the same law mirrored at ξ.
  ["johnson", { family: "SL", gamma: -2, delta: 1.25, xi: 5, lambda: -1 }, 3, 0.13114809105942712],
];

describe("model densities", () => {
  it.each(KNOWN)("%s %o at %f", (model, p, x, want) => {
    expect(modelDensity(model, p, x)).toBeCloseTo(want, 12);
  });

  it("is 0 outside the support and NaN where it is not defined, never infinite", () => {
    expect(modelDensity("lognormal", { mu: 0, sigma: 1 }, 0)).toBe(0);
    expect(modelDensity("rayleigh", { sigma: 1 }, -1)).toBe(0);
    expect(modelDensity("johnson", { family: "SB", gamma: 0, delta: 1, xi: 0, lambda: 1 }, 1.5)).toBe(0);
    // Weibull with shape < 1 has a pole at 0.
    expect(modelDensity("weibull", { shape: 0.5, scale: 1 }, 0)).toBeNaN();
    expect(modelDensity("normal", { mu: 0 }, 0)).toBeNaN();
    expect(modelDensity("gamma", { mu: 0, sigma: 1 }, 0)).toBeNaN();
  });
});

describe("the model's histogram curve", () => {
  const bins = [
    { lo: 0, hi: 0.5, count: 4 },
    { lo: 0.5, hi: 1, count: 10 },
    { lo: 1, hi: 1.5, count: 6 },
  ];
  const lognormal = { model: "lognormal", parameters: { mu: 0, sigma: 0.5 }, x0135: 0.223133, x99865: 4.48164 };

  it("spans the bins and the model's 0,135 … 99,865 % range, scaled to counts", () => {
    const curve = modelCurve({ bins }, lognormal) ?? [];
    expect(curve).toHaveLength(CURVE_POINTS);
    expect(curve[0]?.x).toBe(0);
    expect(curve[curve.length - 1]?.x).toBeCloseTo(4.48164, 12);
    // Any point: n × w × f(x).
    const p = curve[40];
    expect(p?.y).toBeCloseTo(20 * 0.5 * modelDensity("lognormal", lognormal.parameters, p?.x ?? 0), 12);
  });

  it("leaves out undrawable points and draws nothing without bins or parameters", () => {
    const pole = modelCurve(
      { bins },
      { model: "weibull", parameters: { shape: 0.5, scale: 1 }, x0135: null, x99865: null },
    );
    expect(pole).toHaveLength(CURVE_POINTS - 1);
    expect(pole?.every((q) => Number.isFinite(q.y))).toBe(true);
    expect(modelCurve({ bins: [] }, lognormal)).toBeNull();
    expect(modelCurve({ bins: null }, lognormal)).toBeNull();
    expect(modelCurve({ bins }, { ...lognormal, parameters: { mu: null, sigma: 0.5 } })).toBeNull();
  });
});
