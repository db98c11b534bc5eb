// Average run lengths (ARL): the mean number of plotted points until a chart
// signals, with the process on target (ARL₀, one false alarm every ARL₀
// points) or after a sustained shift of the mean by `shift` sigmas of the
// plotted points (for X̄ charts σ/√n of the process). The plotted points are
// taken as independent normal values with known centre line and sigma.
//
// Each function models its detector exactly as the program runs it (the run
// rules of DetectRules with the charts' own 3σ test, ComputeCUSUM,
// ComputeEWMA), from the first point on.
//
// Errors, in order: a non-finite argument → ErrNotFiniteIn; |shift| > 10 →
// ErrARLShift; parameters outside the ranges below → ErrCUSUMARLParams,
// ErrEWMAARLParams; a run length above 10⁹ points → ErrARLTooLarge (such a
// figure is meaningless in practice and no longer accurate).
//
// Pure functions; each call takes at most a few tens of milliseconds.
#pragma once

#include "util/error.h"

namespace compute {

// The Western Electric set as DetectRules applies it ("W4" 8 on one side,
// "W2" 2 of 3 at 2σ or beyond on one side, "W3" 4 of 5 at 1σ or beyond on
// one side) together with the 3σ limit test. Exact: a Markov chain over the
// zones of the last points (the method of Champ and Woodall, 1987), with the
// program's start: a window rule judges a window only once it is full.
// 91,75 points in control; 9,28 at a 1σ shift.
util::Result<double> WesternElectricARL(double shift);

// The two-sided tabular CUSUM of ComputeCUSUM (both sums from 0, a signal
// when either exceeds h). Each one-sided sum by the Markov chain of Brook
// and Evans (1972) at m = max(40, ⌈10h⌉) and 2m states, joined by
// Richardson's step (the chain's error falls as 1/m²): within 3·10⁻⁵ of the
// limit over the whole range. The sides join by 1/ARL = 1/ARL⁺ + 1/ARL⁻,
// exact for k ≥ 0: while both sums are positive their total shrinks, so one
// side cannot signal before the other has returned to 0. k 0,5, h 4: 167,7
// in control, 8,38 at 1σ; h 5: 465,4 and 10,38. Requires 0 ≤ k ≤ 3,
// 0 < h ≤ 10.
util::Result<double> CusumARL(double k, double h, double shift);

// The EWMA of ComputeEWMA with the limits it draws: time-varying, narrow at
// the first points, z starting at the target. The sub-density of z on the
// points that have not signalled is carried from point to point on
// Gauss–Legendre nodes inside each point's limits until the limits are
// within 10⁻⁷ of their asymptote; from there the integral equation of the
// asymptotic chart (Crowder, 1987) gives the rest. Requires 0,05 ≤ λ ≤ 1,
// 0 < L ≤ 5.
util::Result<double> EwmaARL(double lambda, double limitWidth, double shift);

// The same EWMA with its asymptotic limits ±L·σ·√(λ/(2−λ)) from the first
// point (the figure the tables in the literature give: λ 0,2, L 2,962 →
// about 500).
util::Result<double> EwmaAsymptoticARL(double lambda, double limitWidth, double shift);

}  // namespace compute
