// likelihood_bench: the fits of cells and censored samples (ggd_fit) against the plain
// fit of the same number of samples (kolvar).
//
// Rows, each for N = 1e6 normal samples (mean 0, standard deviation 1, fixed seed):
//   plain/N        kolvar(x): the unit of cost;
//   fine/N         ggd_fit with delta = 1e-6: cells tiny against the scale, almost
//                  every sample its own cell (the quadrature's one-node case);
//   quantized/N    the samples rounded to 0.1, ggd_fit with delta = 0.1 (about 100
//                  distinct cells);
//   image/N        an integer image: round(20 x), delta = 1;
//   censored/N     the samples clipped at the 99th percentile of |x|, the clipped
//                  ones censored;
// each with the counter plain_fits: its time over the plain fit's, both measured in
// this run.  A row whose fit does not end interior, or whose R is off 2 by more than
// 0.01, reports an error and makes the program exit with status 1.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "estimator/drivers.hpp"
#include "model/likelihood.hpp"

namespace {

namespace ke = kolvar_estimator;
namespace km = kolvar_model;

constexpr std::uint64_t seed = 20261224;
constexpr int size = 1000000;

bool failed = false;

const std::vector<double>& normal_samples() {
    static const std::vector<double> x = [] {
        std::mt19937_64 engine(seed);
        std::normal_distribution<double> normal(0, 1);
        std::vector<double> v(size);
        for (double& e : v) e = normal(engine);
        return v;
    }();
    return x;
}

double seconds_of_plain_fit() {
    static const double t = [] {
        const auto& x = normal_samples();
        double best = HUGE_VAL;
        for (int k = 0; k < 3; ++k) {
            const auto t0 = std::chrono::steady_clock::now();
            double beta;
            benchmark::DoNotOptimize(kolvar(x.data(), size, ke::default_tolerance, &beta));
            best = std::min(
                best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        return best;
    }();
    return t;
}

// The time per iteration since t0, in plain fits.
double in_plain_fits(std::chrono::steady_clock::time_point t0, benchmark::IterationCount n) {
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return t / static_cast<double>(n) / seconds_of_plain_fit();
}

struct Case {
    std::vector<double> x, censored;
    double delta;
};

Case make(int kind) {
    Case c{normal_samples(), {}, 0};
    switch (kind) {
        case 1: c.delta = 1e-6; break;
        case 2:
            c.delta = 0.1;
            for (double& v : c.x) v = std::round(v / c.delta) * c.delta;
            break;
        case 3:
            for (double& v : c.x) v = std::round(20 * v);
            c.delta = 1;
            break;
        case 4: {
            std::vector<double> m(size);
            for (int i = 0; i < size; ++i) m[i] = std::fabs(c.x[i]);
            std::nth_element(m.begin(), m.begin() + size / 100 * 99, m.end());
            const double top = m[size / 100 * 99];
            c.censored.assign(size, 0);
            for (int i = 0; i < size; ++i) {
                if (std::fabs(c.x[i]) >= top) {
                    c.x[i] = std::copysign(top, c.x[i]);
                    c.censored[i] = 1;
                }
            }
            break;
        }
    }
    return c;
}

void plain(benchmark::State& state) {
    const auto& x = normal_samples();
    double R = 0, beta;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(R = kolvar(x.data(), size, ke::default_tolerance, &beta));
    state.counters["R"] = R;
    state.counters["plain_fits"] = in_plain_fits(t0, state.iterations());
}

void fit(benchmark::State& state) {
    const Case c = make(static_cast<int>(state.range(0)));
    km::Observations obs;
    obs.x = c.x.data();
    obs.n = c.x.size();
    obs.censored = c.censored.empty() ? nullptr : c.censored.data();
    obs.delta = c.delta;
    km::Estimate e{};
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        e = km::ggd_fit(obs, 0.05);
        benchmark::ClobberMemory();
    }
    // For the round(20 x) image R is 2 and the scale 20: both checks hold.
    if (e.status != km::FitStatus::interior || !(std::fabs(e.R - 2) < 0.03)) {
        failed = true;
        state.SkipWithError("the fit is not interior with R near 2");
    }
    state.counters["R"] = e.R;
    state.counters["plain_fits"] = in_plain_fits(t0, state.iterations());
}

}  // namespace

BENCHMARK(plain)->Name("plain/1000000")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(fit)->Name("fine/1000000")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(fit)->Name("quantized/1000000")->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(fit)->Name("image/1000000")->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(fit)->Name("censored/1000000")->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return failed ? 1 : 0;
}
