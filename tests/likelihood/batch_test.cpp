// model/batch.hpp: every result of a batch is the single call's, bit for bit, for
// several thread counts and a mix of kinds (exact, weighted, censored, quantized,
// refused, nothing to fit); a check that throws ends the batch on the caller.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "model/batch.hpp"
#include "tests/support/same_estimate.hpp"

namespace km = kolvar_model;

namespace {

using kolvar_test::same_bits;
using kolvar_test::same_estimate;

// Data sets of every kind, each owning its arrays.
struct Set {
    // mixed_sets fills freq and marks for every set, but the fit sees them only when the matching
    // flag is set; otherwise arguments() passes null.
    std::vector<double> x, freq, marks;
    bool weighted = false, censored = false;
    double delta = 0;  // 0: exact values
    std::int64_t n = 0;

    // The result points into this Set, at its arrays and at n, which serves as the one extent of
    // all three. The Set must outlive it and stay where it is, so call this only once the vector
    // of sets has stopped growing.
    km::Arguments arguments() {
        n = static_cast<std::int64_t>(x.size());
        km::Arguments a;
        a.obs.x = x.data();
        a.obs.n = x.size();
        a.obs.freq = weighted ? freq.data() : nullptr;
        a.obs.censored = censored ? marks.data() : nullptr;
        a.obs.delta = delta;
        // A step of 0 is passed as no resolution at all, because a resolution given as 0 would be
        // refused.
        a.resolution_given = delta > 0;
        a.x_extents = a.freq_extents = a.marks_extents = {&n, 1};
        return a;
    }
};

// With 40 sets, each value of k % 8 comes up five times; 0 and 7 stay plain. The fixed seed gives
// each test the same sets.
std::vector<Set> mixed_sets() {
    std::mt19937_64 rng(7);
    std::vector<Set> sets;
    for (int k = 0; k < 40; ++k) {
        Set s;
        // From 1 to 300 values, so n / 2 below is a valid element even for n = 1, and only case 6
        // gives an empty set.
        const std::size_t n = 1 + static_cast<std::size_t>(rng() % 300);
        std::exponential_distribution<double> e(1.0 + k % 3);
        for (std::size_t i = 0; i < n; ++i) {
            const double v = (rng() & 1 ? 1 : -1) * e(rng);
            s.x.push_back(v);
            s.freq.push_back(static_cast<double>(rng() % 4));
            s.marks.push_back(std::fabs(v) > 1.5 ? 1 : 0);
        }
        switch (k % 8) {
            case 1: s.weighted = true; break;
            case 2: s.censored = true; break;
            case 3:  // quantized, with its zeros
                s.delta = 0.25;
                // Rounds to the nearest multiple of 0.25: 0.3 / 0.25 = 1.2 goes to 1 and gives
                // 0.25, while 0.1 gives 0.
                for (double& v : s.x) v = std::round(v / s.delta) * s.delta;
                break;
            case 4: s.x[n / 2] = std::numeric_limits<double>::quiet_NaN(); break;  // refused
            case 5: s.x.assign(n, 0.0); break;  // nothing to fit
            case 6: s.x.clear(); break;         // empty
            default: break;
        }
        sets.push_back(std::move(s));
    }
    return sets;
}

TEST(Batch, LikelihoodFitsAreTheSingleCallsForAnyThreadCount) {
    std::vector<Set> sets = mixed_sets();
    std::vector<km::Arguments> args;
    for (Set& s : sets) args.push_back(s.arguments());
    std::vector<km::FitReport> single;
    // The reference results, made one by one; a batch must put the same result at the same index,
    // however the sets are shared out.
    for (const km::Arguments& a : args) single.push_back(km::checked_fit(a, 0.01));
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
        std::vector<km::FitReport> out(args.size());
        km::batch_fit(args.data(), args.size(), 0.01, out.data(), threads);
        for (std::size_t i = 0; i < args.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "threads " << threads << ", set " << i);
            EXPECT_EQ(out[i].verdict.rule, single[i].verdict.rule);
            EXPECT_EQ(out[i].verdict.index, single[i].verdict.index);
            EXPECT_EQ(out[i].warning, single[i].warning);
            EXPECT_TRUE(same_estimate(out[i].estimate, single[i].estimate));
        }
    }
    // the mix holds what it should: refusals with an element, and each status
    EXPECT_EQ(single[4].verdict.rule, km::Rule::x_not_finite);
    // The NaN sits at n / 2, so this refusal has to name an element.
    EXPECT_NE(single[4].verdict.index, km::no_element);
    EXPECT_EQ(single[5].verdict.rule, km::Rule::nothing_to_fit);
    EXPECT_EQ(single[6].verdict.rule, km::Rule::empty);
    EXPECT_EQ(single[0].verdict.rule, km::Rule::ok);
}

TEST(Batch, PlainFitsAreTheDriversForAnyThreadCount) {
    std::vector<Set> sets = mixed_sets();
    std::vector<km::PlainSet> plain;
    // Leaving out the empty sets shifts the indices: set 7 becomes plain[6]. A PlainSet is given
    // no marks and no step, so the censored and quantized sets run as bare values.
    for (Set& s : sets)
        if (!s.x.empty())
            plain.push_back({s.x.data(), s.weighted ? s.freq.data() : nullptr,
                             static_cast<int>(s.x.size())});
    constexpr double tol = 0x1p-40;
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
        std::vector<km::PlainFit> out(plain.size());
        km::batch_plain(plain.data(), plain.size(), tol, out.data(), threads);
        for (std::size_t i = 0; i < plain.size(); ++i) {
            double beta = 0;
            const double R = plain[i].g ? wkolvar(plain[i].x, plain[i].g, plain[i].n, tol, &beta)
                                        : kolvar(plain[i].x, plain[i].n, tol, &beta);
            // Bits are compared, not values, because a NaN never equals itself and the sets that
            // hold one are still in the list.
            EXPECT_TRUE(same_bits(out[i].R, R) && same_bits(out[i].beta, beta))
                << "threads " << threads << ", set " << i;
        }
    }
}

TEST(Batch, ACheckRunsOnTheCallerAndItsExceptionEndsTheBatch) {
    std::vector<Set> sets = mixed_sets();
    std::vector<km::Arguments> args;
    for (Set& s : sets) args.push_back(s.arguments());
    std::vector<km::FitReport> out(args.size());
    struct Tally {
        std::size_t calls = 0;
        std::size_t stop_at;
    } tally{0, 3};
    const km::BatchCheck check{[](void* t) {
                                   auto& c = *static_cast<Tally*>(t);
                                   // Counts first, then compares: with stop_at 3, calls 1 and 2
                                   // return and call 3 throws. With stop_at 0 the count is already
                                   // 1 at the first comparison, so the two do not meet.
                                   if (++c.calls == c.stop_at) throw std::runtime_error("stop");
                               },
                               &tally};
    EXPECT_THROW(km::batch_fit(args.data(), args.size(), 0.05, out.data(), 1, check),
                 std::runtime_error);
    EXPECT_EQ(tally.calls, 3u);  // one thread: the caller's, before each set until the throw
    // Reset in place, since check still holds the address of this object.
    tally = {0, 0};              // never throws
    km::batch_fit(args.data(), args.size(), 0.05, out.data(), 4, check);
    EXPECT_GE(tally.calls, 1u);
    EXPECT_LE(tally.calls, args.size());
}

}  // namespace
