// Fuzz target for the distribution kernels of model/distribution.hpp: one x, one
// probability and one (R, beta) of any kind.  What must hold everywhere:
//   - NaN exactly where it is documented: for every function where R or beta is not
//     positive and finite, for pdf and cdf where x is NaN, for the quantile where p
//     lies outside [0, 1]; everywhere else a number (or a limit 0, 1, +-Inf);
//   - the density lies in [0, Inf] and is even; the cdf and its upper tail lie in
//     [0, 1], the upper tail is the cdf at -x (bit for bit), and the two add up to 1
//     to within the kernels' accuracy;
//   - the quantile of p is <= 0 below 1/2, 0 at 1/2, >= 0 above, -Inf at 0, Inf at 1;
//     the quantile of the cdf at a finite x returns x to within what the accuracy of
//     the cdf and one ulp of p move it (dx = dp / pdf), or a point whose cdf is
//     within that dp of p, or +-Inf where the cdf at +-DBL_MAX has not reached p,
//     where pdf is normal and the cdf lies strictly between 0 and 1;
//   - the variance lies in [0, Inf]; for R = 1 and R = 2 it is 2/beta^2 and 1/(2 beta),
//     to the rounding of its logarithm.
// The sanitizers catch undefined behaviour on the way.
//
// Input layout (missing bytes read as zero): x, R, beta, p, each tagged: moderate
// numbers (positive for R and beta, R from 2^-20 to 2^22), edge values of the format,
// or any bit pattern.

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/distribution.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tests/support/same_double.hpp"

namespace {

using kolvar_fuzz::Bytes;
using kolvar_fuzz::require;
using kolvar_model::Column;

constexpr double eps = 0x1p-52;
// Relative accuracy of the cdf, its tail and the quantile: 1e-12 measured against
// mpmath over R from 0.05 to 1000 (tests/ggdcore); here R reaches far beyond that
// range, so ten times more is allowed.
constexpr double accuracy = 1e-11;

// A positive parameter: mostly (1 .. 2^15) * 2^(lowest .. lowest + span - 1).
double parameter(Bytes& in, int lowest, int span) {
    switch (in.byte() % 4) {
        case 0:
        case 1: {
            const int k = in.int16();
            const int e = in.byte() % span + lowest;
            return std::ldexp(static_cast<double>(std::abs(k) + 1), e);
        }
        case 2: return kolvar_fuzz::special_value(in.byte());
        default: return in.raw_double();
    }
}

// A probability: mostly k / 2^16, sometimes 2^-e, an edge value or any bit pattern.
double probability(Bytes& in) {
    switch (in.byte() % 4) {
        case 0: return in.int16() / 65536.0 + 0.5;
        case 1: return std::ldexp(1.0, -(in.byte() % 250) * 4);
        case 2: return kolvar_fuzz::special_value(in.byte());
        default: return in.raw_double();
    }
}

struct Law {
    double R, beta;

    double pdf(double x) const { return call(kolvar_model::ggd_pdf, x); }
    double cdf(double x) const { return call_cdf(x, false); }
    double sf(double x) const { return call_cdf(x, true); }
    double inv(double p) const { return call(kolvar_model::ggd_inv, p); }
    double var() const {
        double out;
        kolvar_model::ggd_var(Column{&R, 1}, Column{&beta, 1}, &out, 1);
        return out;
    }

private:
    double call(void (*f)(Column, Column, Column, double*, std::size_t), double v) const {
        double out;
        f(Column{&v, 1}, Column{&R, 1}, Column{&beta, 1}, &out, 1);
        return out;
    }
    double call_cdf(double x, bool upper) const {
        double out;
        kolvar_model::ggd_cdf(Column{&x, 1}, Column{&R, 1}, Column{&beta, 1}, upper, &out, 1);
        return out;
    }
};

bool in_unit_interval(double v) { return v >= 0 && v <= 1; }

void check_invalid(const Law& law, double x, double p) {
    require(std::isnan(law.pdf(x)), "pdf is not NaN for an invalid R or beta", law.pdf(x), law.R);
    require(std::isnan(law.cdf(x)), "cdf is not NaN for an invalid R or beta", law.cdf(x), law.R);
    require(std::isnan(law.sf(x)), "upper tail is not NaN for an invalid R or beta", law.sf(x),
            law.R);
    require(std::isnan(law.inv(p)), "quantile is not NaN for an invalid R or beta", law.inv(p),
            law.R);
    require(std::isnan(law.var()), "variance is not NaN for an invalid R or beta", law.var(),
            law.R);
}

void check_x(const Law& law, double x) {
    const double f = law.pdf(x), F = law.cdf(x), Q = law.sf(x);
    if (std::isnan(x)) {
        require(std::isnan(f) && std::isnan(F) && std::isnan(Q), "pdf or cdf at NaN is not NaN", F,
                x);
        return;
    }
    require(f >= 0, "pdf is negative or NaN", f, x);
    require(kolvar_test::same_bits(f, law.pdf(-x)), "pdf is not even", law.pdf(-x), x);
    require(in_unit_interval(F), "cdf is outside [0, 1] or NaN", F, x);
    require(in_unit_interval(Q), "upper tail is outside [0, 1] or NaN", Q, x);
    require(kolvar_test::same_bits(Q, law.cdf(-x)), "upper tail differs from the cdf at -x", Q, x);
    const double sum_error = std::fabs((F + Q) - 1);
    require(sum_error <= accuracy + 4 * eps, "cdf + upper tail differs from 1", sum_error, x);

    // The round trip, where the density is a normal number and the cdf did not round
    // to 0 or 1 (whose quantiles are -Inf and Inf).
    if (!std::isfinite(x) || !std::isnormal(f) || !(F > 0 && F < 1)) return;
    const double back = law.inv(F);
    require(!std::isnan(back), "quantile of a cdf value is NaN", back, F);
    const double ulp_F = std::nextafter(F, 2.0) - F;
    const double dp = accuracy * std::fmin(F, 0.5) + ulp_F;
    const double allowed = accuracy * std::fabs(x) + 4 * dp / f;
    // dp / pdf(x) is only the first step where the density falls steeply beyond x (R
    // small, the mass far out): there the cdf at the quantile must return p instead.
    // An infinite quantile is the limit of one beyond the doubles: the cdf at the
    // largest double of that sign has not reached p.
    const double reached = std::isinf(back) ? law.cdf(std::copysign(DBL_MAX, back)) : law.cdf(back);
    const bool beyond = back == -INFINITY ? reached >= F - 4 * dp : reached <= F + 4 * dp;
    require(std::fabs(back - x) <= allowed ||
                (std::isinf(back) ? beyond : std::fabs(reached - F) <= 4 * dp),
            "quantile of the cdf at x is neither near x nor of a cdf near it", back, x);
}

void check_p(const Law& law, double p) {
    const double q = law.inv(p);
    if (!(p >= 0 && p <= 1)) {
        require(std::isnan(q), "quantile outside [0, 1] is not NaN", q, p);
        return;
    }
    require(!std::isnan(q), "quantile in [0, 1] is NaN", q, p);
    if (p == 0) require(q == -INFINITY, "quantile of 0 is not -Inf", q, p);
    if (p == 1) require(q == INFINITY, "quantile of 1 is not Inf", q, p);
    if (p == 0.5) require(q == 0, "quantile of 1/2 is not 0", q, p);
    require(p < 0.5 ? q <= 0 : q >= 0, "quantile has the wrong sign", q, p);
}

void check_variance(const Law& law) {
    const double v = law.var();
    require(v >= 0, "variance is negative or NaN", v, law.R);
    double want = NAN;
    if (law.R == 1) want = 2 / (law.beta * law.beta);
    if (law.R == 2) want = 1 / (2 * law.beta);
    // The variance is formed as exp(ln v): the rounding of ln v is |ln v| * 2^-53 and
    // becomes that relative error of v.
    if (std::isnormal(want))
        require(std::fabs(v - want) <= (8 + 4 * std::fabs(std::log(want))) * eps * want,
                "variance differs from its closed form", v, want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    const double x = kolvar_fuzz::data_value(in);
    const Law law{parameter(in, -20, 43), parameter(in, -60, 120)};
    const double p = probability(in);
    if (!(kolvar_model::valid_parameter(law.R) && kolvar_model::valid_parameter(law.beta))) {
        check_invalid(law, x, p);
        return 0;
    }
    check_x(law, x);
    check_p(law, p);
    check_variance(law);
    return 0;
}
