// kolvar_bench: the cost of a fit measured in bare passes over the samples.
//
// For each driver (kolvar, wkolvar) and sample count it times
//   bare_pass/D/N  one pass sum ax_i^R [* w_i] over the precomputed magnitudes,
//                  cycling through the exponents at which the fit evaluates;
//   driver/D/N     the whole driver call: set-up of the data set, search, rate;
//   fit/D/N        the search and the rate alone, on a data set built beforehand;
// and reports on the driver and fit rows
//   passes         passes over the samples that one fit makes (objective
//                  evaluations plus passes for the sum alone), counted by running
//                  the fit on a counting data set;
//   search         how many of them the bracket search made (the rest are the
//                  root finder's, and one for the rate when R is capped at 20);
//   ratio          time of the fit / time of as many bare passes at the same
//                  exponents, both measured alternately in the same benchmark;
//   heap_per_N     doubles of heap held at the peak of one driver call, per sample;
//   R              the estimate.
// A fit costs little more than its passes when ratio is near 1.
//
// The samples are normal (mean 0, standard deviation 1) from a fixed seed; the
// weighted set has the same samples with weights uniform on [0.5, 1.5].  Sizes are
// 1e4 and 1e6, and 1e7 with --large.  The program exits with status 1 if the fit on
// the counting data set does not return the driver's R and beta bit for bit, or if
// the driver does not release all the heap it took.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bare_pass.hpp"
#include "bench/heap_tally.hpp"
#include "estimator/drivers.hpp"
// The data sets and the search themselves, for the fit rows and the pass counts.
#include "estimator/fit.hpp"
#include "estimator/unweighted.hpp"
#include "estimator/weighted.hpp"
#include "tests/support/counting.hpp"
#include "tests/support/same_double.hpp"

namespace {

using kolvar_test::PassLog;

constexpr double tol = kolvar_estimator::default_tolerance;
constexpr std::uint64_t seed = 20240611;
constexpr int sizes[] = {10000, 1000000};
constexpr int large_size = 10000000;

bool failed = false;

// One sample set: samples x, weights g, and the magnitudes |x| for the bare passes.
struct Samples {
    int n;
    std::vector<double> x, g, ax;
};

const Samples& samples(int n) {
    static std::map<int, std::unique_ptr<Samples>> cache;
    auto& entry = cache[n];
    if (!entry) {
        entry = std::make_unique<Samples>();
        Samples& s = *entry;
        s.n = n;
        std::mt19937_64 engine(seed);
        std::normal_distribution<double> normal(0, 1);
        std::uniform_real_distribution<double> weight(0.5, 1.5);
        s.x.resize(n);
        s.g.resize(n);
        s.ax.resize(n);
        for (auto& v : s.x) v = normal(engine);
        for (auto& v : s.g) v = weight(engine);
        for (int i = 0; i < n; ++i) s.ax[i] = std::fabs(s.x[i]);
    }
    return *entry;
}

struct UnweightedFit {
    static constexpr const char* name = "kolvar";
    using Data = kolvar_estimator::Unweighted;
    static Data data(const Samples& s) { return Data(s.x.data(), s.n); }
    static double driver(const Samples& s, double* beta) {
        return kolvar(s.x.data(), s.n, tol, beta);
    }
    static double bare(const Samples& s, double R) {
        return kolvar_bench::pow_sum(s.ax.data(), s.n, R);
    }
};

struct WeightedFit {
    static constexpr const char* name = "wkolvar";
    using Data = kolvar_estimator::Weighted;
    static Data data(const Samples& s) { return Data(s.x.data(), s.g.data(), s.n); }
    static double driver(const Samples& s, double* beta) {
        return wkolvar(s.x.data(), s.g.data(), s.n, tol, beta);
    }
    static double bare(const Samples& s, double R) {
        return kolvar_bench::weighted_pow_sum(s.ax.data(), s.g.data(), s.n, R);
    }
};

// What one fit does, found once per driver and size: its passes, its result, and
// the heap that the driver holds at its peak.
struct Profile {
    PassLog log;
    double R = 0, beta = 0;
    double heap_doubles = 0;
    int search_passes = 0;  // the leading passes, at the trial exponents
    bool consistent = false;
    bool released = false;
};

template <class V>
const Profile& profile(const Samples& s) {
    static std::map<int, std::unique_ptr<Profile>> cache;
    auto& entry = cache[s.n];
    if (!entry) {
        entry = std::make_unique<Profile>();
        Profile& p = *entry;
        {
            const typename V::Data data = V::data(s);
            const kolvar_test::Counting<typename V::Data> counting(data, p.log);
            p.R = kolvar_estimator::fit(counting, tol, &p.beta);
        }
        // The bracket search evaluates at 0.05 * 1.6180339887^k, computed by repeated
        // multiplication; the root finder's points are the ones that follow.
        double trial = kolvar_estimator::fit_first_trial;
        for (double R : p.log.all) {
            if (R != trial) break;
            ++p.search_passes;
            trial = trial * kolvar_estimator::growth;
        }
        const std::size_t before = kolvar_bench::heap_live_bytes();
        kolvar_bench::heap_reset_peak();
        double beta;
        const double R = V::driver(s, &beta);
        p.heap_doubles =
            static_cast<double>(kolvar_bench::heap_peak_bytes() - before) / sizeof(double);
        p.released = kolvar_bench::heap_live_bytes() == before;
        p.consistent = kolvar_test::same_bits(R, p.R) && kolvar_test::same_bits(beta, p.beta);
        if (!p.consistent || !p.released) failed = true;
    }
    return *entry;
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Time of as many bare passes as the fit makes, at the fit's exponents.
template <class V>
double time_bare_passes(const Samples& s, const PassLog& log) {
    const auto t0 = Clock::now();
    for (double R : log.all) benchmark::DoNotOptimize(V::bare(s, R));
    return seconds_since(t0);
}

bool check_profile(benchmark::State& state, const Profile& p) {
    if (!p.consistent) {
        state.SkipWithError("the counted fit differs from the driver");
        return false;
    }
    if (!p.released) {
        state.SkipWithError("the driver did not release its working memory");
        return false;
    }
    return true;
}

void report(benchmark::State& state, const Samples& s, const Profile& p, double fit_total,
            double bare_total) {
    state.counters["passes"] = p.log.passes();
    state.counters["search"] = p.search_passes;
    state.counters["ratio"] = fit_total / bare_total;
    state.counters["heap_per_N"] = p.heap_doubles / s.n;
    state.counters["R"] = p.R;
}

template <class V>
void bm_bare_pass(benchmark::State& state, int n) {
    const Samples& s = samples(n);
    const Profile& p = profile<V>(s);
    if (!check_profile(state, p)) return;
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(V::bare(s, p.log.all[k]));
        if (++k == p.log.all.size()) k = 0;
    }
}

// Times one estimate per iteration, run(s, &beta) returning R, then as many bare
// passes as the estimate made, outside the reported time.
template <class V, class Run>
void time_estimates(benchmark::State& state, const Samples& s, const Profile& p, Run run) {
    double fit_total = 0, bare_total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        double beta;
        benchmark::DoNotOptimize(run(&beta));
        benchmark::DoNotOptimize(beta);
        const double t = seconds_since(t0);
        state.SetIterationTime(t);
        fit_total += t;
        state.PauseTiming();  // keeps the CPU column to the fit alone
        bare_total += time_bare_passes<V>(s, p.log);
        state.ResumeTiming();
    }
    report(state, s, p, fit_total, bare_total);
}

// The whole driver call: data set, fit and release.
template <class V>
void bm_driver(benchmark::State& state, int n) {
    const Samples& s = samples(n);
    const Profile& p = profile<V>(s);
    if (!check_profile(state, p)) return;
    time_estimates<V>(state, s, p, [&](double* beta) { return V::driver(s, beta); });
}

// The fit alone, on a data set made before timing starts.
template <class V>
void bm_fit(benchmark::State& state, int n) {
    const Samples& s = samples(n);
    const Profile& p = profile<V>(s);
    if (!check_profile(state, p)) return;
    const typename V::Data data = V::data(s);
    time_estimates<V>(state, s, p,
                      [&](double* beta) { return kolvar_estimator::fit(data, tol, beta); });
}

template <class V>
void register_variant(int n) {
    const std::string suffix = std::string("/") + V::name + "/" + std::to_string(n);
    benchmark::RegisterBenchmark(("bare_pass" + suffix).c_str(), bm_bare_pass<V>, n)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("driver" + suffix).c_str(), bm_driver<V>, n)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("fit" + suffix).c_str(), bm_fit<V>, n)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

constexpr const char usage[] =
    "usage: kolvar_bench [--large] [benchmark options]\n"
    "\n"
    "Times the kolvar and wkolvar fits against bare passes of pow over the same\n"
    "samples, at 1e4 and 1e6 samples.\n"
    "\n"
    "  --large  also run at 1e7 samples (about 1 GB of memory, a minute or more)\n"
    "\n"
    "Counters of the driver/ and fit/ rows:\n"
    "  passes      passes over the samples that one fit makes\n"
    "  search      how many of them the bracket search made\n"
    "  ratio       fit time / (passes x bare pass time at the same exponents)\n"
    "  heap_per_N  peak heap of one driver call, in doubles per sample\n"
    "  R           the estimate\n"
    "For steadier ratios add --benchmark_repetitions=5 or a longer\n"
    "--benchmark_min_time.\n"
    "\n";

void print_help() {
    std::fputs(usage, stdout);
    benchmark::PrintDefaultHelp();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv, print_help);
    bool large = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--large") == 0) {
            large = true;
        } else {
            std::fprintf(stderr, "kolvar_bench: unknown argument '%s'\n\n%s", argv[i], usage);
            return 2;
        }
    }

    std::vector<int> ns(std::begin(sizes), std::end(sizes));
    if (large) ns.push_back(large_size);
    for (int n : ns) {
        register_variant<UnweightedFit>(n);
        register_variant<WeightedFit>(n);
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return failed ? 1 : 0;
}
