// P and Q of the power form (numerics/power_gamma.hpp) around the cut-offs of its series
// and fraction with the call's prefix, against the mpmath table of
// power_gamma_reference.py: a just above 1 and at 20, z on both sides of a, |ln beta^a|
// on both sides of 64, the prefix near the end of the normal range (z near 700).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "numerics/power_gamma.hpp"

namespace {

struct PowerPoint {
    double R, beta, m, P, Q;
};
#include "power_gamma_reference.inc"

// Relative error, values below 1e-300 against 1e-300.
double rel_error(double got, double want) {
    if (got == want) return 0;
    return std::fabs(got - want) / std::fmax(std::fabs(want), 1e-300);
}

TEST(PowerGamma, TailsAroundTheCutOffsMatchTheTable) {
    double worst = 0;
    for (const PowerPoint& r : power_points) {
        const kolvar_numerics::PowerGamma g(r.R, r.beta);
        const double got[2] = {kolvar_numerics::power_tail(g, r.m, false),
                               kolvar_numerics::power_tail(g, r.m, true)};
        const double want[2] = {r.P, r.Q};
        for (int k = 0; k < 2; ++k) {
            const double e = rel_error(got[k], want[k]);
            worst = std::fmax(worst, e);
            // e^-z carries z 2^-53 (8e-14 at z = 740)
            EXPECT_LE(e, 2e-13) << (k ? "Q" : "P") << " at R=" << r.R << " beta=" << r.beta
                                << " m=" << r.m << ": got " << got[k] << ", want " << want[k];
        }
    }
    std::printf("worst relative error: %.2g\n", worst);
}

}  // namespace
