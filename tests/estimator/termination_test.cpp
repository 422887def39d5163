// Every fit ends, whatever the tolerance: both drivers, on data of very different
// exponents, at tolerances from NaN and -Inf through the subnormals to +Inf.  Each fit
// is also run on a data set that counts its passes over the samples, which bounds the
// work: at most 13 trials of the bracket search, the objective at 0 when the first
// trial is already positive, the root finder's passes, and one pass for the rate at
// the cap.  The counted fit must return the driver's R and beta bit for bit, so the
// count is the driver's own.  At a tolerance of at most 1e-4 the fit finds the root
// of a fine search, within what the tolerance allows.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "estimator/drivers.hpp"
#include "estimator/fit.hpp"
#include "estimator/unweighted.hpp"
#include "estimator/weighted.hpp"
#include "numerics/zeroin.hpp"
#include "tests/support/counting.hpp"
#include "tests/support/fits.hpp"
#include "tests/support/same_double.hpp"

namespace {

using kolvar_test::Counting;
using kolvar_test::got_want;
using kolvar_test::PassLog;
using kolvar_test::same_bits;

constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

constexpr double tolerances[] = {nan_,   -inf,    -1,   -1e-300, 0,     5e-324,
                                 1e-320, 0x1p-52, 1e-4, 1,       1e300, inf};

// The bracket search's 13 trials, the root finder's bound, and two more passes: the
// objective at the lower end 0 or the sum for the rate at the cap, with room for one.
constexpr int pass_bound = 13 + kolvar_numerics::zeroin_max_passes + 2;

constexpr int n_samples = 3000;

// The reference search of each data set.
constexpr double fine_tol = 0x1p-52;

// n samples of the exponential-power density with exponent R and rate 1.  R = 0
// stands for samples uniform on [-1, 1], where the likelihood rises up to the cap.
std::vector<double> draw(double R, unsigned seed) {
    if (R != 0) return kolvar_test::draw(R, 1, n_samples, seed);
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> x(n_samples);
    for (double& v : x) v = u(rng);
    return x;
}

std::vector<double> weights(unsigned seed) {
    return kolvar_test::uniform_weights(n_samples, seed, 0.1, 3.0);
}

struct Tally {
    long passes = 0;
    int largest = 0;
    int fits = 0;
};

// Checks one fit: the driver's R is finite in (0, 20], the counted fit agrees with
// it bit for bit, and its passes stay under the bound.  R_fine is the driver's R at
// fine_tol on the same data.
template <class D>
void check(const char* driver, double R, double beta, const D& data, double tol, double R_fine,
           const char* label, Tally& tally) {
    EXPECT_TRUE(std::isfinite(R)) << driver << ", " << label << ": R = " << R;
    EXPECT_GT(R, 0) << driver << ", " << label;
    EXPECT_LE(R, 20) << driver << ", " << label;

    // Both searches run on the same bracket and stop when the root lies between b and
    // c with |c - b| <= 2*tol_act = 2^-50*|b| + tol (a tolerance that is NaN or not
    // positive leaves the relative part); so at tol <= 1e-4 R is that close to R_fine.
    if (!(tol > 1e-4)) {
        const double allowed = (tol > 0 ? tol : 0) + fine_tol + 0x1p-49 * R;
        EXPECT_LE(std::fabs(R - R_fine), allowed)
            << driver << ", " << label << ": R = " << R << ", at " << fine_tol << " " << R_fine;
    }

    PassLog log;
    const Counting<D> counted(data, log);
    double counted_beta;
    const double counted_R = kolvar_estimator::fit(counted, tol, &counted_beta);
    // The same code on the same data: every bit the same, a NaN's payload included.
    EXPECT_TRUE(same_bits(counted_R, R))
        << driver << ", " << label << ": R " << got_want(counted_R, R);
    EXPECT_TRUE(same_bits(counted_beta, beta))
        << driver << ", " << label << ": beta " << got_want(counted_beta, beta);
    EXPECT_LE(log.passes(), pass_bound) << driver << ", " << label;

    tally.passes += log.passes();
    if (log.passes() > tally.largest) tally.largest = log.passes();
    ++tally.fits;
}

TEST(Termination, EveryToleranceAndExponentEndsWithinThePassBound) {
    struct Data {
        const char* name;
        double R;  // 0: uniform
        unsigned seed;
    };
    const Data sets[] = {
        {"exponent 0.03", 0.03, 101}, {"exponent 0.5", 0.5, 102}, {"exponent 2", 2, 103},
        {"exponent 8", 8, 104},       {"uniform", 0, 105},
    };
    Tally unweighted, weighted;
    for (const Data& d : sets) {
        const std::vector<double> x = draw(d.R, d.seed);
        const std::vector<double> g = weights(d.seed + 1000);
        const kolvar_estimator::Unweighted u(x.data(), n_samples);
        const kolvar_estimator::Weighted w(x.data(), g.data(), n_samples);
        double fine_beta;
        const double R_fine = kolvar(x.data(), n_samples, fine_tol, &fine_beta);
        const double wR_fine = wkolvar(x.data(), g.data(), n_samples, fine_tol, &fine_beta);
        for (const double tol : tolerances) {
            char label[64];
            std::snprintf(label, sizeof label, "%s, tol %g", d.name, tol);
            double beta;
            const double R = kolvar(x.data(), n_samples, tol, &beta);
            check("kolvar", R, beta, u, tol, R_fine, label, unweighted);
            double wbeta;
            const double wR = wkolvar(x.data(), g.data(), n_samples, tol, &wbeta);
            check("wkolvar", wR, wbeta, w, tol, wR_fine, label, weighted);
        }
    }
    std::printf("kolvar:  %d fits, %ld passes in all, largest %d (bound %d)\n", unweighted.fits,
                unweighted.passes, unweighted.largest, pass_bound);
    std::printf("wkolvar: %d fits, %ld passes in all, largest %d (bound %d)\n", weighted.fits,
                weighted.passes, weighted.largest, pass_bound);
}

}  // namespace
