// Student's t distribution from the regularised incomplete beta function.
// Pure functions; safe from any number of threads.
#pragma once

namespace msa {

// Continued fraction of the incomplete beta function by the modified Lentz
// method: denominators and c below 1e-300 in magnitude are replaced by
// 1e-300; stops when the odd step's factor is within 3e-15 of 1, or after
// 200 iterations with the value reached.
double Betacf(double a, double b, double x);

// Regularised incomplete beta function I_x(a, b): 0 for x ≤ 0, 1 for x ≥ 1.
double Betai(double a, double b, double x);

// P(T ≤ t) for Student's t with nu degrees of freedom.
double TCDF(double nu, double t);

// Upper quantile (p > 0.5) of Student's t with nu degrees of freedom: 200
// bisection steps on [0, 1000], the midpoint of the final interval.
double TQuantile(double nu, double p);

}  // namespace msa
