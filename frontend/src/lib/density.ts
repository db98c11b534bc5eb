// The probability density of each capability model, with the parameters the
// program fits (the member names of `capabilityModel.parameters`), and the
// histogram curve of a fitted model scaled to counts. Pure functions: a
// density that is not defined at x (outside the support, a pole, missing
// parameters) is 0 or left out, never NaN or infinity.
import type { CapabilityModel, Histogram, NormalPoint } from "../api/compute";

export type ModelParameters = Readonly<Record<string, number | string | null | undefined>>;

const SQRT_2PI = Math.sqrt(2 * Math.PI);

function phi(z: number): number {
  return Math.exp(-(z * z) / 2) / SQRT_2PI;
}

function param(p: ModelParameters, name: string): number {
  const v = p[name];
  return typeof v === "number" && Number.isFinite(v) ? v : Number.NaN;
}

/** The Johnson family's g and its derivative at u = (x − ξ)/λ; null outside the support. */
function johnsonG(family: string, u: number): { g: number; dg: number } | null {
  switch (family) {
    case "SU":
      return { g: Math.asinh(u), dg: 1 / Math.sqrt(1 + u * u) };
    case "SB":
      return u > 0 && u < 1 ? { g: Math.log(u / (1 - u)), dg: 1 / (u * (1 - u)) } : null;
    case "SL":
      return u > 0 ? { g: Math.log(u), dg: 1 / u } : null;
  }
  return null;
}

function rawDensity(model: string, p: ModelParameters, x: number): number {
  switch (model) {
    case "normal": {
      const s = param(p, "sigma");
      return phi((x - param(p, "mu")) / s) / s;
    }
    case "lognormal": {
      const s = param(p, "sigma");
      return x > 0 ? phi((Math.log(x) - param(p, "mu")) / s) / (s * x) : 0;
    }
    case "weibull": {
      const k = param(p, "shape");
      const c = param(p, "scale");
      if (x < 0) {
        return 0;
      }
      const t = x / c;
      return (k / c) * Math.pow(t, k - 1) * Math.exp(-Math.pow(t, k));
    }
    case "foldedNormal": {
      const mu = param(p, "mu");
      const s = param(p, "sigma");
      return x >= 0 ? (phi((x - mu) / s) + phi((x + mu) / s)) / s : 0;
    }
    case "rayleigh": {
      const s = param(p, "sigma");
      return x >= 0 ? (x / (s * s)) * Math.exp(-(x * x) / (2 * s * s)) : 0;
    }
    case "boxCox": {
      // (x^λ − 1)/λ, ln x at λ = 0, is normal: the density carries the transform's slope x^(λ−1).
      const lambda = param(p, "lambda");
      const s = param(p, "sigma");
      if (!(x > 0)) {
        return 0;
      }
      const y = lambda === 0 ? Math.log(x) : Math.expm1(lambda * Math.log(x)) / lambda;
      return (phi((y - param(p, "mu")) / s) / s) * Math.pow(x, lambda - 1);
    }
    case "johnson": {
      const lambda = param(p, "lambda");
      const delta = param(p, "delta");
      const family = typeof p.family === "string" ? p.family : "";
      const g = johnsonG(family, (x - param(p, "xi")) / lambda);
      if (g === null) {
        return 0;
      }
      // A reflected SL (λ = −1) decreases in x; |λ| keeps the density positive.
      return (delta / Math.abs(lambda)) * g.dg * phi(param(p, "gamma") + delta * g.g);
    }
  }
  return Number.NaN;
}

/** The model's density at x; NaN when the model is unknown or its parameters are missing or infinite there. */
export function modelDensity(model: string, p: ModelParameters, x: number): number {
  const d = rawDensity(model, p, x);
  return Number.isFinite(d) && d >= 0 ? d : Number.NaN;
}

/** Points of the drawn curve. */
export const CURVE_POINTS = 121;

/**
 * The fitted model's density over the histogram, scaled to counts like the
 * normal curve the program draws (n × bin width × f(x)), from the lower of
 * the first bin and X0,135 to the higher of the last bin and X99,865. Points
 * where the density is not finite are left out; null without bins, without a
 * positive bin width, or when no point is drawable.
 */
export function modelCurve(
  h: Pick<Histogram, "bins">,
  m: Pick<CapabilityModel, "model" | "parameters" | "x0135" | "x99865">,
): NormalPoint[] | null {
  const bins = h.bins ?? [];
  const first = bins[0];
  const last = bins[bins.length - 1];
  if (first === undefined || last === undefined) {
    return null;
  }
  const n = bins.reduce((sum, b) => sum + b.count, 0);
  const w = first.hi - first.lo;
  if (!(w > 0) || !(n > 0)) {
    return null;
  }
  const finite = (v: number | null | undefined, fallback: number) =>
    typeof v === "number" && Number.isFinite(v) ? v : fallback;
  const x0 = Math.min(first.lo, finite(m.x0135, first.lo));
  const x1 = Math.max(last.hi, finite(m.x99865, last.hi));
  const points: NormalPoint[] = [];
  for (let j = 0; j < CURVE_POINTS; j++) {
    const x = x0 + ((x1 - x0) * j) / (CURVE_POINTS - 1);
    const y = n * w * modelDensity(m.model, m.parameters, x);
    if (Number.isFinite(y)) {
      points.push({ x, y });
    }
  }
  return points.length > 1 ? points : null;
}
