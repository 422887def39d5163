// Many independent fits on several threads: see batch.hpp.

#include "model/batch.hpp"

#include <cstddef>  // the library's configuration: whether it has threads

#include "numerics/fp_environment.hpp"

// A C++ library without threads (mingw-w64's of the win32 thread model, as in the
// Windows build of ggdcore) fits the sets one after the other on the caller's thread.
#if !defined(__GLIBCXX__) || defined(_GLIBCXX_HAS_GTHREADS)
#  define KOLVAR_BATCH_THREADS 1
#  include <thread>

#  include "estimator/threads.hpp"
#endif

namespace kolvar_model {

namespace {

// fit(i) for i = 0 .. count-1 on thread_count(threads) threads, each in the IEEE
// environment, with check before each set the calling thread takes.
template <class Fit>
void run_sets(std::size_t count, unsigned threads, BatchCheck check, Fit fit) {
#ifndef KOLVAR_BATCH_THREADS
    static_cast<void>(threads);
    for (std::size_t i = 0; i < count; ++i) {
        if (check.check != nullptr) check();
        const kolvar_numerics::IeeeEnvironment ieee;
        fit(i);
    }
#else
    const std::thread::id caller = std::this_thread::get_id();
    kolvar_estimator::for_each_task(
        count, kolvar_estimator::thread_count(threads), [&](std::size_t i) {
            if (check.check != nullptr && std::this_thread::get_id() == caller) check();
            const kolvar_numerics::IeeeEnvironment ieee;
            fit(i);
        });
#endif
}

}  // namespace

void batch_plain(const PlainSet* sets, std::size_t count, double tol, PlainFit* out,
                 unsigned threads, BatchCheck check) {
    run_sets(count, threads, check, [&](std::size_t i) {
        const PlainSet& s = sets[i];
        double beta = 0;
        const double R = s.g ? wkolvar(s.x, s.g, s.n, tol, &beta) : kolvar(s.x, s.n, tol, &beta);
        out[i] = {R, beta};
    });
}

void batch_fit(const Arguments* sets, std::size_t count, double alpha, FitReport* out,
               unsigned threads, BatchCheck check) {
    run_sets(count, threads, check, [&](std::size_t i) { out[i] = checked_fit(sets[i], alpha); });
}

}  // namespace kolvar_model
