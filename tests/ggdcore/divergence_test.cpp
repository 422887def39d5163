// The Kullback-Leibler divergence against mpmath's quadrature of the densities
// (kl_reference.py), and its exact values.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/divergence.hpp"

namespace {

struct KlRow {
    double Rp, bp, Rq, bq, kl;
};
#include "kl_reference.inc"

double kl(double Rp, double bp, double Rq, double bq) {
    double out = 0;
    kolvar_model::ggd_kl({&Rp, 1}, {&bp, 1}, {&Rq, 1}, {&bq, 1}, &out, 1);
    return out;
}

TEST(Divergence, AgreesWithQuadrature) {
    for (const KlRow& r : kl_rows) {
        // relative 1e-12; 1e-15 absolute where R_p and R_q nearly agree (D cancels)
        const double got = kl(r.Rp, r.bp, r.Rq, r.bq);
        EXPECT_LE(std::fabs(got - r.kl), std::fmax(1e-12 * r.kl, 1e-15))
            << std::hexfloat << r.Rp << " " << r.bp << " " << r.Rq << " " << r.bq << ": " << got
            << " against " << r.kl;
    }
}

TEST(Divergence, OneLawIsZeroAndTheRestPositive) {
    const double laws[][2] = {{0.05, 1e-300}, {0.3, 2}, {1, 1}, {2, 0.1}, {8, 1e300}, {1e3, 7}};
    for (const auto& p : laws) {
        for (const auto& q : laws) {
            const double d = kl(p[0], p[1], q[0], q[1]);
            if (&p == &q) {
                EXPECT_EQ(d, 0.0);
            } else {
                EXPECT_GT(d, 0.0) << p[0] << " " << p[1] << " " << q[0] << " " << q[1];
            }
        }
    }
    // one exponent, rates 1 + 2^-40 apart: (e^r - 1 - r)/R, r = ln(1 + 2^-40)
    const double r = std::log1p(0x1p-40);
    EXPECT_NEAR(kl(1.5, 1, 1.5, 1 + 0x1p-40), r * r / 2 / 1.5, 1e-12 * r * r);
}

TEST(Divergence, InvalidParametersGiveNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double v : {0.0, -1.0, nan, HUGE_VAL}) {
        EXPECT_TRUE(std::isnan(kl(v, 1, 1, 1)));
        EXPECT_TRUE(std::isnan(kl(1, v, 1, 1)));
        EXPECT_TRUE(std::isnan(kl(1, 1, v, 1)));
        EXPECT_TRUE(std::isnan(kl(1, 1, 1, v)));
    }
}

}  // namespace
