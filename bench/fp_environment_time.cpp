// fp_environment_time: what the IEEE environment of every entry point costs a call
// (numerics/fp_environment.hpp: MXCSR and the x87 control word saved, set and
// restored).  Times, in ROUNDS rounds that alternate the two forms of each,
//   scope   an IeeeEnvironment around an empty call of another unit, less the call;
//   call    kolvar() of 3 samples (about 1 us) with the scope, less the same call
//           without it;
// and prints the median of the rounds' differences in ns.
//
//   fp_environment_time [ROUNDS]          default 31

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "estimator/drivers.hpp"
#include "numerics/fp_environment.hpp"

namespace {

// An empty call the compiler cannot remove or move across the scope's register moves.
__attribute__((noinline)) void opaque(double* sink) {
    __asm__ __volatile__("" : : "r"(sink) : "memory");
}

template <class F>
double ns_per_call(int calls, F f) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) f();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0)
               .count() /
           calls;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 31;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: fp_environment_time [ROUNDS]\n");
        return 2;
    }
    const double x[3] = {1.0, -2.0, 0.5};
    double beta = 0, sink = 0;
    std::vector<double> scope, bare, guarded, plain;
    for (int r = 0; r < rounds; ++r) {
        scope.push_back(ns_per_call(1000000, [&] {
            const kolvar_numerics::IeeeEnvironment ieee;
            opaque(&sink);
        }));
        bare.push_back(ns_per_call(1000000, [&] { opaque(&sink); }));
        guarded.push_back(ns_per_call(20000, [&] {
            const kolvar_numerics::IeeeEnvironment ieee;
            sink += kolvar(x, 3, kolvar_estimator::default_tolerance, &beta);
        }));
        plain.push_back(ns_per_call(
            20000, [&] { sink += kolvar(x, 3, kolvar_estimator::default_tolerance, &beta); }));
    }
    std::vector<double> scope_cost, call_cost;
    for (int r = 0; r < rounds; ++r) {
        scope_cost.push_back(scope[r] - bare[r]);
        call_cost.push_back(guarded[r] - plain[r]);
    }
    std::printf("scope  %6.2f ns   (with the empty call %.2f ns, the call alone %.2f ns)\n",
                median(scope_cost), median(scope), median(bare));
    std::printf("call   %6.2f ns   (kolvar of 3 samples %.1f ns with the scope, %.1f ns without)\n",
                median(call_cost), median(guarded), median(plain));
    return sink == 0.5 ? 3 : 0;  // sink is used, so no call is left out
}
