#pragma once
// The estimator as its callers see it: the two drivers and the constants that every
// caller (gateways, command-line fitter, Python module, tests) shares.  The data sets
// and the search behind the drivers stay inside estimator/.
//
// Both drivers fit the exponential-power density
//   p(x) = R * beta^(1/R) / (2 * Gamma(1/R)) * exp(-beta * |x|^R)
// by maximum likelihood and return the exponent R; the rate beta for that R is
// written through beta.

#include <climits>

namespace kolvar_estimator {

// Root-finder tolerance when the caller gives none: 2^-52 = 2.220446049250313e-16.
constexpr double default_tolerance = 0x1p-52;

// Most samples the drivers take: their count is a signed 32-bit integer.
constexpr int max_samples = INT_MAX;

// The exponents of the search: the first trial, and the cap, which bounds the search
// and is the estimate when the likelihood still rises at the last trial below it.
constexpr double fit_first_trial = 0.05;
constexpr double fit_cap = 20;

// A check that a caller may have made before each pass over the samples (one pass
// costs about 10 ns a sample): check(context) returns to let the fit go on, or ends it
// by throwing, which frees the working arrays.  A host that can see a pending
// interrupt (Python's signals) polls it here; it changes no arithmetic.
struct PassCheck {
    void (*check)(void* context);
    void* context;
    void operator()() const { check(context); }
};

}  // namespace kolvar_estimator

// Both are scale-free, as the model is: R is the same for the samples c*x, and for
// any positive common factor of the weights, and beta(c*x) = beta(x) * |c|^(-R).  Where
// a sum over the samples leaves the range of doubles (|x| or the weights beyond about
// 1e+-128 at R near 2, and closer to 1 as R grows) the fit is made again on samples and
// weights brought to [1, 2) in magnitude by powers of two, and beta is scaled back;
// where no such scale keeps the weighted sums in range, with the terms ax^R * g in
// logarithms; elsewhere the fit is the one of the data as given.

// The n samples x (read only, 1 <= n <= max_samples) treated alike.  tol is the root
// finder's absolute tolerance.  R = 20 when the likelihood still rises at the last
// trial exponent.  Throws std::bad_alloc when the working arrays (2n doubles) cannot
// be had; nothing is computed then.
double kolvar(const double* x, int n, double tol, double* beta);

// The n samples x with weights g (both read only; only g[0..n-1] is read): the count
// N becomes W = sum of the weights.  g = nullptr gives every sample the weight 1, with
// the bits of weights all 1.  Negative weights are used as given.  tol as for kolvar().
// Throws std::bad_alloc when the working arrays (3n doubles, 2n without g) cannot be
// had.
double wkolvar(const double* x, const double* g, int n, double tol, double* beta);

namespace kolvar_estimator {

// kolvar() and wkolvar() with check() called before each pass; the bits are those of
// the drivers (estimator/checked.cpp: in the core, not in the modules kolvar and
// wkolvar).
double checked_kolvar(const double* x, int n, double tol, double* beta, PassCheck check);
double checked_wkolvar(const double* x, const double* g, int n, double tol, double* beta,
                       PassCheck check);

// A check that lets every pass go on, for callers that see no interrupt.
inline void pass_on(void*) {}
constexpr PassCheck unchecked{&pass_on, nullptr};

// Sample count from which the threaded drivers form a pass's terms on several threads:
// a fit of 2^17 samples (8 blocks, some 50 ms on one thread) is already 2 to 3 times
// faster on 2 to 4 threads; a smaller one is short and has few blocks to share.
constexpr int threaded_from = 1 << 17;

// The threads of a threaded fit: its passes run on `threads` threads (1: the serial
// fit) when it has at least `from` samples.
struct Threading {
    unsigned threads;
    int from = threaded_from;
};

// checked_kolvar() and checked_wkolvar() with the pow calls of each pass on the threads
// of t and the sums formed on the caller's thread in index order: the bits of
// kolvar() and wkolvar() for every thread count, the checks on the caller's thread.
// The set-up takes t.threads threads, a pass at most 8 (past them the caller's adding
// sets the pace).  Besides the drivers' working arrays, 4 * 16384 doubles (512 KiB) a
// thread of a pass (4 MiB at most) and the threads themselves, started anew for each
// pass (estimator/threaded.cpp; in the core, not in the modules kolvar and wkolvar).  Without threads in the C++ library (mingw-w64's
// win32 thread model) they are the serial fits.
double threaded_kolvar(const double* x, int n, double tol, double* beta, Threading t,
                       PassCheck check = unchecked);
double threaded_wkolvar(const double* x, const double* g, int n, double tol, double* beta,
                        Threading t, PassCheck check = unchecked);

}  // namespace kolvar_estimator
