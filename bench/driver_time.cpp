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
//
//   driver_time --threads N ROUNDS [T...]
//
// Times threaded_kolvar() on N standard normal samples from a fixed seed on 1, 2, 4, 8
// threads and every core (or on the counts T), best of ROUNDS calls each, against
// the call on 1 thread and against the floor of its passes: the passes it makes
// (counted by its pass check) times the time of one bare serial pass
// (bench/bare_pass.hpp, at R = 2, best of at least 3) over the thread count.  It exits with status 1
// when a thread count gives other bits than 1 thread.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bare_pass.hpp"
#include "cli/sample_reader.hpp"
#include "estimator/drivers.hpp"
#include "estimator/threads.hpp"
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

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void count_pass(void* passes) { ++*static_cast<int*>(passes); }

int threaded_times(long n, long rounds, std::vector<unsigned> counts) {
    std::mt19937_64 rng(1);
    std::normal_distribution<double> normal;
    std::vector<double> x(static_cast<std::size_t>(n));
    for (double& v : x) v = normal(rng);
    std::vector<double> ax(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) ax[i] = std::fabs(x[i]);
    double bare = 1e300;
    volatile double sink = 0;
    for (long r = 0; r < std::max(rounds, 3L); ++r) {
        const auto t0 = Clock::now();
        sink = kolvar_bench::pow_sum(ax.data(), static_cast<int>(n), 2.0);
        bare = std::min(bare, seconds_since(t0));
    }
    (void)sink;
    const unsigned cores = kolvar_estimator::thread_count();
    if (counts.empty()) counts = {1, 2, 4, 8, cores};
    std::printf("%ld samples, %u cores; one bare pass %.4f s\n", n, cores, bare);
    std::printf("threads    time s  speed-up  passes   floor s  time/floor\n");
    double serial = 0, R1 = 0, beta1 = 0;
    bool same = true;
    for (const unsigned t : counts) {
        double best = 1e300, R = 0, beta = 0;
        int passes = 0;
        for (long r = 0; r < rounds; ++r) {
            passes = 0;
            const auto t0 = Clock::now();
            R = kolvar_estimator::threaded_kolvar(x.data(), static_cast<int>(n),
                                                  kolvar_estimator::default_tolerance, &beta,
                                                  {t}, {&count_pass, &passes});
            best = std::min(best, seconds_since(t0));
        }
        if (serial == 0) {
            serial = best;
            R1 = R;
            beta1 = beta;
        }
        same = same && std::memcmp(&R, &R1, sizeof R) == 0 &&
               std::memcmp(&beta, &beta1, sizeof beta) == 0;
        const double floor = passes * bare / t;
        std::printf("%7u %9.3f %9.2f %7d %9.3f %11.2f\n", t, best, serial / best, passes, floor,
                    best / floor);
    }
    std::ifstream load("/proc/loadavg");  // the machine's load, where it tells
    std::string averages;
    if (std::getline(load, averages)) std::printf("load average at the end: %s\n", averages.c_str());
    std::printf("R %.17g beta %.17g: %s\n", R1, beta1,
                same ? "the same bits for every thread count" : "OTHER BITS");
    return same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--threads") == 0) {
        std::vector<unsigned> counts;
        for (int i = 4; i < argc; ++i) counts.push_back(static_cast<unsigned>(std::atoi(argv[i])));
        return threaded_times(std::atol(argv[2]), std::max(1L, std::atol(argv[3])), counts);
    }
    if (argc != 4) {
        std::fputs("usage: driver_time FILE CALLS ROUNDS\n"
                   "       driver_time --threads N ROUNDS [THREADS...]\n",
                   stderr);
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
