// driver_time: the time of one call of each driver on the samples of a file, for
// comparison with the same calls made through another host (bench/scipy_compare.py
// times the Python package on the same doubles; the difference is what that host's
// call adds).
//
//   driver_time FILE CALLS ROUNDS
//
// Times ROUNDS batches of CALLS calls each of kolvar(x), of wkolvar(x, g) with
// every g_i = 1 (the weights made before timing) and of the fit with intervals
// ggd_fit of the exact values x at alpha = 0.05, and prints the best batch per call:
// "kolvar <seconds>", "wkolvar <seconds>" and "fit <seconds>".

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "cli/sample_reader.hpp"
#include "estimator/drivers.hpp"
#include "model/likelihood.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Best time per call over the batches; fit(&beta) makes one call.
template <class Fit>
double best_per_call(long calls, long rounds, Fit fit) {
    double best = 1e300;
    volatile double sink = 0;
    for (long r = 0; r < rounds; ++r) {
        const auto t0 = Clock::now();
        for (long c = 0; c < calls; ++c) {
            double beta;
            sink = fit(&beta) + beta;
        }
        const std::chrono::duration<double> t = Clock::now() - t0;
        best = std::min(best, t.count() / calls);
    }
    (void)sink;
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: driver_time FILE CALLS ROUNDS\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    const long calls = std::atol(argv[2]);
    const long rounds = std::atol(argv[3]);
    if (!in || calls < 1 || rounds < 1) {
        std::fprintf(stderr, "driver_time: cannot read %s, or bad counts\n", argv[1]);
        return 2;
    }
    try {
        const std::vector<double> x = kolvar_cli::parse_samples(text.str(), argv[1], "samples");
        const std::vector<double> g(x.size(), 1.0);
        const int n = static_cast<int>(x.size());
        const double tol = kolvar_estimator::default_tolerance;
        std::printf("kolvar %.6e\n", best_per_call(calls, rounds, [&](double* beta) {
                        return kolvar(x.data(), n, tol, beta);
                    }));
        std::printf("wkolvar %.6e\n", best_per_call(calls, rounds, [&](double* beta) {
                        return wkolvar(x.data(), g.data(), n, tol, beta);
                    }));
        kolvar_model::Observations obs;
        obs.x = x.data();
        obs.n = x.size();
        std::printf("fit %.6e\n", best_per_call(calls, rounds, [&](double* beta) {
                        const kolvar_model::Estimate e = kolvar_model::ggd_fit(obs, 0.05);
                        *beta = e.beta;
                        return e.R;
                    }));
    } catch (const kolvar_cli::InputError& e) {
        std::fprintf(stderr, "driver_time: %s\n", e.what());
        return 1;
    }
    return 0;
}
