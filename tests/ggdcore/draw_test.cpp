// The core's draw through its generator interface, as a front end calls it: the order
// and sizes of the generators' calls over rounds and blocks, the closed form of an
// accepted trial, and how a generator ends the draw (a refusal, an exception that
// passes through).  The gateway's mapping of these to the host is tested through the
// hosts (tests/host/ggdcore.calls, tests/ggdcore/draws_test.m).

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/draw.hpp"

namespace {

using kolvar_model::Column;
using kolvar_model::DrawMemory;
using kolvar_model::DrawStatus;
using kolvar_model::Generator;

// A generator handing out one value again and again, logging each call as "name(n)";
// after `allowed` calls it refuses, or throws when `throws`.
struct Stub {
    const char* name;
    double value;
    std::vector<std::string>* log;
    int allowed = 1 << 30;
    bool throws = false;

    static bool fill(void* context, double* out, std::size_t n) {
        Stub& s = *static_cast<Stub*>(context);
        s.log->push_back(std::string(s.name) + "(" + std::to_string(n) + ")");
        if (s.allowed-- <= 0) {
            if (s.throws) throw std::runtime_error("generator failed");
            return false;
        }
        for (std::size_t i = 0; i < n; ++i) out[i] = s.value;
        return true;
    }
    Generator generator() { return {fill, this}; }
};

struct Memory {
    std::vector<double> normal, uniform;
    std::vector<std::size_t> target;
    std::vector<double> sign;
    explicit Memory(std::size_t count)
        : normal(2 * kolvar_model::draw_width(count)),
          uniform(2 * kolvar_model::draw_width(count)),
          target(kolvar_model::draw_width(count)),
          sign(kolvar_model::span_width(count)) {}
    DrawMemory view() { return {normal.data(), uniform.data(), target.data(), sign.data()}; }
};

DrawStatus draw(std::vector<double> R, double beta, std::vector<double>& x, Stub& n, Stub& u) {
    Memory m(x.size());
    return kolvar_model::ggd_draw({R.data(), R.size()}, {&beta, 1}, x.data(), x.size(),
                                  n.generator(), u.generator(), m.view());
}

using Log = std::vector<std::string>;

// n = 0.5, u = 0.1 is squeezed (u < q) and negative (2u < q): x = -(d (1 + c n)^3 / beta)^(1/R)
// with d = 1/R - 1/3 (+1 for R > 1), c = 1/sqrt(9 d), times the extra uniform for R > 1.
TEST(Draw, BlocksAndTheExtraUniformInTheirOrder) {
    const std::size_t count = kolvar_model::draw_block + 2;
    std::vector<double> R(count, 0.5);
    R[1] = 3;      // first block
    R.back() = 2;  // second block
    std::vector<double> x(count);
    Log log;
    Stub n{"normal", 0.5, &log}, u{"uniform", 0.1, &log};
    ASSERT_EQ(draw(R, 2, x, n, u), DrawStatus::drawn);
    EXPECT_EQ(log, (Log{"normal(65536)", "uniform(65536)", "uniform(1)", "normal(2)", "uniform(2)",
                        "uniform(1)"}));
    const auto closed = [](double r, double beta) {
        const double d = 1 / r - 1.0 / 3 + (r > 1 ? 1 : 0), c = 1 / std::sqrt(9 * d);
        return -std::pow(d * std::pow(1 + c * 0.5, 3) / beta, 1 / r) * (r > 1 ? 0.1 : 1);
    };
    for (std::size_t i : {std::size_t(0), std::size_t(1), count - 2, count - 1})
        EXPECT_NEAR(x[i], closed(R[i], 2), 1e-14 * std::fabs(closed(R[i], 2))) << i;
}

// n = -30 makes c n < -1: every trial is rejected, in 1 + draw_rounds rounds of two
// trials each after the first; the block after the exhausted one is NaN, not drawn.
TEST(Draw, RejectedTrialsExhaustTheRounds) {
    std::vector<double> x(kolvar_model::draw_block + 1, 0.0);
    Log log;
    Stub n{"normal", -30, &log}, u{"uniform", 0.99, &log};
    ASSERT_EQ(draw({1}, 1, x, n, u), DrawStatus::exhausted);
    EXPECT_EQ(log.size(), 2u * (1 + kolvar_model::draw_rounds));
    EXPECT_EQ(log[2], "normal(131072)");
    for (double v : x) ASSERT_TRUE(std::isnan(v));
}

// A refusal ends the draw at once, the uniform generator not called after a refused
// normal; an exception leaves through the draw to its caller.
TEST(Draw, AGeneratorEndsTheDraw) {
    std::vector<double> x(3);
    Log log;
    Stub n{"normal", 0.5, &log, 0}, u{"uniform", 0.1, &log};
    EXPECT_EQ(draw({2}, 1, x, n, u), DrawStatus::refused);
    EXPECT_EQ(log, (Log{"normal(3)"}));

    log.clear();
    Stub n2{"normal", 0.5, &log}, u2{"uniform", 0.1, &log, 1, true};
    EXPECT_THROW(draw({2}, 1, x, n2, u2), std::runtime_error);
    EXPECT_EQ(log, (Log{"normal(3)", "uniform(3)", "uniform(3)"}));
}

TEST(Draw, NothingToDrawCallsNoGenerator) {
    std::vector<double> x;
    Log log;
    Stub n{"normal", 0.5, &log}, u{"uniform", 0.1, &log};
    EXPECT_EQ(draw({1}, 1, x, n, u), DrawStatus::drawn);
    EXPECT_TRUE(log.empty());
}

// A seeded stream of standard normal or uniform numbers (std::mt19937_64).
struct Stream {
    std::mt19937_64 bits;
    bool normal;
    static bool fill(void* context, double* out, std::size_t n) {
        Stream& s = *static_cast<Stream*>(context);
        std::normal_distribution<double> z;
        std::uniform_real_distribution<double> v;
        for (std::size_t i = 0; i < n; ++i) out[i] = s.normal ? z(s.bits) : v(s.bits);
        return true;
    }
};

// Each element's transform is its own: every thread count gives the same bits, over
// more than one span, with an exponent per element on both sides of 1.
TEST(Draw, TheSameDrawsForEveryThreadCount) {
    const std::size_t count = kolvar_model::draw_span + kolvar_model::draw_block / 2 + 7;
    std::vector<double> R(count);
    for (std::size_t i = 0; i < count; ++i) R[i] = 0.3 + static_cast<double>(i % 7) * 0.5;
    const double beta = 1.7;
    std::vector<double> first;
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
        Stream n{std::mt19937_64(5), true}, u{std::mt19937_64(6), false};
        std::vector<double> x(count);
        Memory m(count);
        ASSERT_EQ(kolvar_model::ggd_draw({R.data(), count}, {&beta, 1}, x.data(), count,
                                         {Stream::fill, &n}, {Stream::fill, &u}, m.view(),
                                         threads),
                  DrawStatus::drawn);
        if (first.empty()) {
            first = x;
        } else {
            EXPECT_EQ(0, std::memcmp(x.data(), first.data(), count * sizeof(double)))
                << threads << " threads";
        }
    }
}

}  // namespace
