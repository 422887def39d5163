// The threaded drivers against kolvar() and wkolvar(): the same bits for every thread
// count, on data that take each path of the fit (in range, rescaled samples and
// weights, terms in logarithms, the cap, a root below the first trial, zeros, NaN),
// with the threshold lowered so that 50003 samples (13 blocks, the last one short)
// take the threaded passes; and the pass check made on the caller's thread.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

#include "estimator/drivers.hpp"
#include "estimator/threads.hpp"
#include "tests/support/fits.hpp"

namespace {

using kolvar_estimator::Threading;
using kolvar_test::draw;
using kolvar_test::Fit;
using kolvar_test::uniform_weights;

constexpr int n = 50003;
constexpr double tol = kolvar_estimator::default_tolerance;

std::uint64_t bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

std::vector<double> times(std::vector<double> v, double c) {
    for (double& e : v) e *= c;
    return v;
}

struct Case {
    const char* name;
    std::vector<double> x;
    std::vector<double> g;  // empty: no weights
};

std::vector<Case> cases() {
    const std::vector<double> normal = draw(2, 0.5, n, 1);
    const std::vector<double> g = uniform_weights(n, 2, 0.5, 1.5);
    std::vector<double> zeros = draw(1, 1, n, 3);
    for (int i = 0; i < n; i += 3) zeros[i] = 0;
    std::vector<double> with_nan = normal;
    with_nan[n / 2] = std::numeric_limits<double>::quiet_NaN();
    // terms beyond the doubles at every scale: large weights on small samples, a
    // small weight on a large sample
    std::vector<double> wide_x = normal, wide_g = g;
    for (int i = 0; i < n; i += 2) {
        wide_x[i] *= 1e-162;
        wide_g[i] *= 1e308;
    }
    wide_x[1] = 1e281;
    wide_g[1] = 1e-162;
    std::vector<double> uniform(n);
    for (int i = 0; i < n; ++i) uniform[i] = (i % 1000) / 1000.0 - 0.5;
    return {
        {"normal", normal, {}},
        {"normal, weighted", normal, g},
        {"Laplace with zeros", zeros, g},
        {"exponent 0.03 (root below the first trial)", draw(0.03, 0.7, n, 4), {}},
        {"exponent 8", draw(8, 0.7, n, 5), g},
        {"evenly spread (the cap)", uniform, {}},
        {"samples times 1e200 (rescaled)", times(normal, 1e200), {}},
        {"samples times 1e-200 (rescaled), weighted", times(normal, 1e-200), g},
        {"weights times 1e305 (rescaled)", normal, times(g, 1e305)},
        {"terms beyond the doubles (logarithms)", wide_x, wide_g},
        {"a NaN sample", with_nan, {}},
    };
}

TEST(Threaded, SameBitsAsTheSerialDriversForEveryThreadCount) {
    const unsigned all = kolvar_estimator::thread_count();
    for (const Case& c : cases()) {
        Fit serial{}, weighted{};
        serial.R = kolvar(c.x.data(), n, tol, &serial.beta);
        const double* g = c.g.empty() ? nullptr : c.g.data();
        weighted.R = wkolvar(c.x.data(), g, n, tol, &weighted.beta);
        for (const unsigned threads : {1u, 2u, 3u, 8u, all}) {
            const Threading t{threads, 1};
            Fit f{};
            if (c.g.empty()) {
                f.R = kolvar_estimator::threaded_kolvar(c.x.data(), n, tol, &f.beta, t);
                EXPECT_EQ(bits(f.R), bits(serial.R)) << c.name << ", " << threads << " threads";
                EXPECT_EQ(bits(f.beta), bits(serial.beta)) << c.name << ", " << threads << " threads";
            }
            f.R = kolvar_estimator::threaded_wkolvar(c.x.data(), g, n, tol, &f.beta, t);
            EXPECT_EQ(bits(f.R), bits(weighted.R)) << c.name << ", weighted, " << threads << " threads";
            EXPECT_EQ(bits(f.beta), bits(weighted.beta))
                << c.name << ", weighted, " << threads << " threads";
        }
    }
}

// Each pass is checked once, on the caller's thread, as by checked_kolvar(); a check
// that throws ends the fit with its exception.
struct Count {
    int passes = 0;
    std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
    int stop_at = -1;
    static void check(void* self) {
        auto& c = *static_cast<Count*>(self);
        c.elsewhere = c.elsewhere || std::this_thread::get_id() != c.caller;
        if (++c.passes == c.stop_at) throw std::runtime_error("interrupted");
    }
};

TEST(Threaded, ChecksEveryPassOnTheCallersThread) {
    const std::vector<double> x = draw(2, 0.5, n, 6);
    const std::vector<double> g = uniform_weights(n, 7, 0.5, 1.5);
    Count serial, threaded;
    double beta;
    kolvar_estimator::checked_wkolvar(x.data(), g.data(), n, tol, &beta, {&Count::check, &serial});
    kolvar_estimator::threaded_wkolvar(x.data(), g.data(), n, tol, &beta, Threading{4, 1},
                                       {&Count::check, &threaded});
    EXPECT_GT(serial.passes, 10);
    EXPECT_EQ(threaded.passes, serial.passes);
    EXPECT_FALSE(threaded.elsewhere);

    Count stop;
    stop.stop_at = 3;
    EXPECT_THROW(kolvar_estimator::threaded_kolvar(x.data(), n, tol, &beta, Threading{4, 1},
                                                   {&Count::check, &stop}),
                 std::runtime_error);
    EXPECT_EQ(stop.passes, 3);
}

// Below the threshold, and with one sample, the threaded drivers are the serial ones.
TEST(Threaded, SmallFitsAndOneSample) {
    const std::vector<double> x = draw(1.5, 1, 1000, 8);
    for (const int m : {1, 1000}) {
        Fit s{}, f{};
        s.R = kolvar(x.data(), m, tol, &s.beta);
        f.R = kolvar_estimator::threaded_kolvar(x.data(), m, tol, &f.beta, Threading{8});
        EXPECT_EQ(bits(f.R), bits(s.R)) << m;
        EXPECT_EQ(bits(f.beta), bits(s.beta)) << m;
        f.R = kolvar_estimator::threaded_kolvar(x.data(), m, tol, &f.beta, Threading{8, 1});
        EXPECT_EQ(bits(f.R), bits(s.R)) << m << " threaded";
        EXPECT_EQ(bits(f.beta), bits(s.beta)) << m << " threaded";
    }
}

}  // namespace
