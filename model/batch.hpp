#pragma once
// Many independent fits in one call, on several threads (estimator/threads.hpp): the
// plain fits kolvar() and wkolvar() of many sample sets, and the checked likelihood
// fit (model/checks.hpp) of many sets of arguments, for the front ends that may start
// threads (the Python package, the command-line fitter, the module ggdcore; never the
// modules kolvar and wkolvar, which run on the host's thread alone).
//
// Each result is bit for bit that of a single call on the same data: each data set is
// one call of the single-set routine, which keeps nothing between calls and shares no
// state that it writes, so that neither the thread it runs on nor the sets fitted
// before or beside it can reach its arithmetic; every task runs in the IEEE
// environment (numerics/fp_environment.hpp), which a new thread does not inherit on
// every platform.  Only the order in which the sets are fitted depends on the thread
// count; each writes its own slot of the results.  Where the C++ library has no
// threads (mingw-w64 of the win32 thread model: the Windows build) the sets are fitted
// one after the other on the calling thread, with the same results.

#include <cstddef>

#include "estimator/drivers.hpp"
#include "model/checks.hpp"

namespace kolvar_model {

// One sample set of the plain fit: n samples x (1 <= n <= max_samples) with weights
// g, or g = nullptr for kolvar() (every sample alike).
struct PlainSet {
    const double* x = nullptr;
    const double* g = nullptr;
    int n = 0;
};

struct PlainFit {
    double R;
    double beta;
};

// The check of a batch: called on the calling thread before each set that thread
// takes (never on a helper thread), e.g. to poll a host's pending interrupt; an
// exception it throws ends the batch (the sets not begun are skipped) and leaves
// through the call.  check == nullptr: none.
using BatchCheck = kolvar_estimator::PassCheck;

// out[i] = the fit of sets[i] with tolerance tol, for i = 0 .. count-1, on
// thread_count(threads) threads (0: KOLVAR_THREADS, else every core).  Throws
// std::bad_alloc when a set's working arrays cannot be had (the other results are
// then unspecified).
void batch_plain(const PlainSet* sets, std::size_t count, double tol, PlainFit* out,
                 unsigned threads, BatchCheck check = {nullptr, nullptr});

// out[i] = checked_fit(sets[i], alpha) for i = 0 .. count-1: refusals are per set, in
// each report's verdict.  Threads, check and std::bad_alloc as for batch_plain.
void batch_fit(const Arguments* sets, std::size_t count, double alpha, FitReport* out,
               unsigned threads, BatchCheck check = {nullptr, nullptr});

}  // namespace kolvar_model
