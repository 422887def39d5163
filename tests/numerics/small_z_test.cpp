// ln P(a, z) and ln Q(a, z) at z <= 2^-30 taken from lambda = ln z (the likelihood's
// tails, numerics/gamma_tails.hpp), also where z = exp(lambda) has underflowed, against
// the 1400-bit mpmath table of small_z_reference.py.  The tiny shapes (R up to 1e300)
// are where ln Gamma(a) + ln a cancels and where P is near 1, so that ln Q is not -P.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "numerics/gamma_tails.hpp"

namespace {

struct SmallZPoint {
    double a, lambda, log_p, log_q;
};
#include "small_z_reference.inc"

double rel_error(double got, double ref) {
    if (got == ref) return 0;
    return std::fabs(got - ref) / std::fabs(ref);
}

TEST(SmallZ, LogTailsFromTheLogarithmOfZ) {
    // ln P: 1e-15 relative (measured 2e-16).  ln Q = ln(1 - P): where P is small, ln Q ~ -P
    // carries the error of P = exp(ln P), the conditioning |ln P| 2^-53 of P in ln z:
    // 2^-51 (1 + |ln P|) relative (measured 3.7e-15 for z below 2^-1022 and 0.41 of the
    // bound in all).
    double worst_p = 0, worst_q = 0;
    for (const SmallZPoint& t : small_z_points) {
        const kolvar_numerics::GammaValues s = kolvar_numerics::gamma_values(t.a);
        const double z = std::exp(t.lambda);
        const double lp = kolvar_numerics::log_tail(s, z, t.lambda, false);
        const double lq = kolvar_numerics::log_tail(s, z, t.lambda, true);
        const double ep = rel_error(lp, t.log_p);
        const double eq = t.log_q == 0 ? std::fabs(lq) : rel_error(lq, t.log_q);
        const double bound_q = 0x1p-51 * (1 + std::fabs(t.log_p));
        worst_p = std::fmax(worst_p, ep);
        worst_q = std::fmax(worst_q, eq / bound_q);
        EXPECT_LE(ep, 1e-15) << "ln P(" << t.a << ", exp(" << t.lambda << ")) = " << lp
                             << ", reference " << t.log_p;
        EXPECT_LE(eq, bound_q) << "ln Q(" << t.a << ", exp(" << t.lambda << ")) = " << lq
                               << ", reference " << t.log_q;
    }
    std::printf("ln P max error %.2g; ln Q max error %.2g of its bound\n", worst_p, worst_q);
}

}  // namespace
