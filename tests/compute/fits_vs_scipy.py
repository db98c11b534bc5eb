#!/usr/bin/python3
"""The distribution fits of the program against scipy's on generated samples.

Usage: fits_vs_scipy.py FIT_TOOL

Each sample is fitted by the program (the fit tool) and by scipy
(lognorm, weibull_min, foldnorm, rayleigh with the location fixed at 0;
boxcox); the parameters must agree, and where scipy's fit is a numerical
search the program's log-likelihood must be at least as high. A² of the
program's fit is recomputed here from scipy's distribution function.
"""
import subprocess
import sys

import numpy as np
from scipy import stats


def run_tool(tool, model, x):
    text = "\n".join(repr(float(v)) for v in x)
    out = subprocess.run([tool, model], input=text, capture_output=True, text=True)
    if out.returncode != 0:
        raise AssertionError(f"{model}: {out.stdout.strip()} {out.stderr.strip()}")
    return {k: float(v) for k, v in (line.split() for line in out.stdout.splitlines())}


def a2(cdf_lower, cdf_upper):
    n = len(cdf_lower)
    i = np.arange(1, n + 1)
    lo = np.log(np.maximum(cdf_lower, 1e-300))
    up = np.log(np.maximum(cdf_upper, 1e-300))
    return -n - np.sum((2 * i - 1) * (lo + up[::-1])) / n


failures = []


def check(label, got, want, rel):
    if not abs(got - want) <= rel * max(abs(want), 1e-12):
        failures.append(f"{label}: program {got!r}, scipy {want!r} (rel {rel})")


def main():
    tool = sys.argv[1]
    rng = np.random.default_rng(20261216)
    for n in (30, 200, 2000):
        x = np.sort(rng.lognormal(0.3, 0.4, n))
        p = run_tool(tool, "lognormal", x)
        s, _, scale = stats.lognorm.fit(x, floc=0)
        check(f"lognormal n={n} sigma", p["sigma"], s, 1e-9)
        check(f"lognormal n={n} mu", p["mu"], np.log(scale), 1e-9)
        d = stats.lognorm(s, 0, scale)
        check(f"lognormal n={n} a2", p["a2"], a2(d.cdf(x), d.sf(x)), 1e-6)

        x = np.sort(rng.weibull(1.8, n) * 0.02)
        p = run_tool(tool, "weibull", x)
        c, _, scale = stats.weibull_min.fit(x, floc=0)
        check(f"weibull n={n} shape", p["shape"], c, 1e-4)
        check(f"weibull n={n} scale", p["scale"], scale, 1e-4)
        ours = stats.weibull_min(p["shape"], 0, p["scale"])
        if np.sum(ours.logpdf(x)) < np.sum(stats.weibull_min(c, 0, scale).logpdf(x)) - 1e-7:
            failures.append(f"weibull n={n}: scipy's fit is more likely")
        check(f"weibull n={n} a2", p["a2"], a2(ours.cdf(x), ours.sf(x)), 1e-6)

        x = np.sort(np.abs(rng.normal(0.02, 0.02, n)))
        p = run_tool(tool, "foldedNormal", x)
        c, _, scale = stats.foldnorm.fit(x, floc=0)
        check(f"foldedNormal n={n} sigma", p["sigma"], scale, 1e-3)
        # μ near 0 is barely identified: compared on the scale of σ.
        check(f"foldedNormal n={n} mu/sigma", p["mu"] / scale, c, 1e-2 / max(c, 1e-12))
        ours = stats.foldnorm(p["mu"] / p["sigma"], 0, p["sigma"])
        if np.sum(ours.logpdf(x)) < np.sum(stats.foldnorm(c, 0, scale).logpdf(x)) - 1e-7:
            failures.append(f"foldedNormal n={n}: scipy's fit is more likely")
        check(f"foldedNormal n={n} a2", p["a2"], a2(ours.cdf(x), ours.sf(x)), 1e-6)

        x = np.sort(rng.rayleigh(0.5, n))
        p = run_tool(tool, "rayleigh", x)
        _, scale = stats.rayleigh.fit(x, floc=0)
        check(f"rayleigh n={n} sigma", p["sigma"], scale, 1e-9)

        x = np.sort(rng.gamma(3.0, 2.0, n))
        p = run_tool(tool, "boxCox", x)
        _, lam = stats.boxcox(x)
        check(f"boxCox n={n} lambda", p["lambda"], lam, 1e-5)

    if failures:
        print("\n".join(failures))
        return 1
    print("fits agree with scipy")
    return 0


if __name__ == "__main__":
    sys.exit(main())
