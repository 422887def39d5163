// psi: the digamma function psi(x) = Gamma'(x)/Gamma(x) in double precision.
//
// Method: W. J. Cody's rational Chebyshev approximations (Cody, Strecok and
// Thacher, Math. Comp. 27 (1973) 123-127), in four regions:
//   x < 1/2           reflection psi(x) = psi(1 - x) - pi*cot(pi*x), the cotangent
//                     from one tangent of an argument reduced to [0, pi/4], or
//                     -1/x when |x| <= xsmall;
//   1/2 <= x <= 3     psi(x) = (x - x0) * P1(x)/Q1(x), degree 8/8, x0 the positive zero;
//   3 < x < xlarge    psi(x) = ln x - 1/(2x) + P2(w)/Q2(w), w = 1/x^2, degree 6/6;
//   x >= xlarge       psi(x) = ln x.
// Poles (0 and the negative integers) and arguments outside the accepted range
// give the finite error value +-xinf.
//
// Every sum, product and quotient is formed in the order of the classical
// algorithm, so results are reproducible bit for bit on a given libm.
// Measured accuracy against a 320-bit reference: at most 4 ulps on [1/2, 3],
// 2 ulps on (0, 1/2), 1 ulp above 3, 3 ulps for negative x (in ulps of the larger
// of the two reflection terms, which cancel near the negative zeros of psi).

#include "psi.hpp"

#include <cmath>

namespace kolvar_numerics {
namespace {

// Scalars; the decimal beside each hexadecimal literal is checked to be the same double.
constexpr double xinf = 0x1.fdcf158adbb99p+1023;   // error value, just below DBL_MAX
constexpr double xmin1 = 0x1.0091177587f83p-1022;  // smallest accepted |x|
constexpr double xmax1 = 0x1.ff973cafa8000p+51;    // -x >= xmax1 is rejected
constexpr double xsmall = 0x1.8e92add6b83f1p-28;   // |x| <= xsmall: reflection term is -1/x
constexpr double xlarge = 0x1.ecf23577e0000p+47;   // x >= xlarge: psi(x) = ln x
constexpr double x01 = 0x1.76p+7;                  // 187
constexpr double x01d = 0x1p+7;                    // 128
constexpr double x02 = 0x1.6c31ab5f1fb71p-11;      // x0 - 187/128
constexpr double piov4 = 0x1.921fb54442d18p-1;     // pi/4
constexpr double zero = 0.0;
constexpr double fourth = 0.25;
constexpr double half = 0.5;
constexpr double one = 1.0;
constexpr double three = 3.0;
constexpr double four = 4.0;

static_assert(xinf == 1.79e308 && xmin1 == 2.23e-308 && xmax1 == 4.5e15 && xsmall == 5.8e-9 &&
                  xlarge == 2.71e14 && x01 == 187.0 && x01d == 128.0 &&
                  x02 == 0.0006946449683623413 && piov4 == 0.7853981633974483,
              "psi scalar constants");

// P1/Q1 for 1/2 <= x <= 3; Q1 is monic, its leading 1 is implicit.
constexpr double p1[9] = {
    0x1.27991915af44cp-8,   // 0.004510468124576294
    0x1.5f91fdb1f72a3p+2,   // 5.493285583300039
    0x1.787788d6fba05p+8,   // 376.4669317592928
    0x1.f108c90d43983p+12,  // 7952.5490849152
    0x1.171b98879740ep+16,  // 71451.59581895193
    0x1.2b5ff0d5514eep+18,  // 306559.76301987364
    0x1.3694bf4adf395p+19,  // 636069.9778896446
    0x1.1b67a4173a36cp+19,  // 580413.1278353757
    0x1.43f079a35a22bp+17,  // 165856.95029761022
};
constexpr double q1[8] = {
    0x1.80910df2fa6dep+6,   // 96.14165477422236
    0x1.4898b0c6909cdp+11,  // 2628.771579058119
    0x1.d299fcf366995p+14,  // 29862.497022250278
    0x1.3c88d498dfae5p+17,  // 162065.66091533672
    0x1.a8afb3a7fadeep+18,  // 434878.8071276833
    0x1.08ec7b0d4b0c6p+19,  // 542563.8453726999
    0x1.d97aeccd7614bp+17,  // 242421.85002017985
    0x1.138b6a1ecf31ep-24,  // 6.415522378357623e-08
};
static_assert(p1[0] == 0.004510468124576294 && p1[1] == 5.493285583300039 &&
                  p1[2] == 376.4669317592928 && p1[3] == 7952.5490849152 &&
                  p1[4] == 71451.59581895193 && p1[5] == 306559.76301987364 &&
                  p1[6] == 636069.9778896446 && p1[7] == 580413.1278353757 &&
                  p1[8] == 165856.95029761022,
              "p1");
static_assert(q1[0] == 96.14165477422236 && q1[1] == 2628.771579058119 &&
                  q1[2] == 29862.497022250278 && q1[3] == 162065.66091533672 &&
                  q1[4] == 434878.8071276833 && q1[5] == 542563.8453726999 &&
                  q1[6] == 242421.85002017985 && q1[7] == 6.415522378357623e-08,
              "q1");

// P2/Q2 in w = 1/x^2 for x > 3; Q2 is monic.
constexpr double p2[7] = {
    -0x1.5aebdbc1731a0p+1,   // -2.7103228277757836
    -0x1.e552193080886p+3,   // -15.16627177689612
    -0x1.3c8d88a6ab0afp+4,   // -19.78455414871922
    -0x1.19ec4e336c4c9p+3,   // -8.810095882831222
    -0x1.72ad9a33d3abcp+0,   // -1.4479614616899843
    -0x1.2dd52577ba24ep-4,   // -0.07368960033239455
    -0x1.ec2629c78c40dp-68,  // -6.513538773271817e-21
};
constexpr double q2[6] = {
    0x1.67f12c59d1854p+5,  // 44.992760373789366
    0x1.94d1b0f28b27cp+7,  // 202.40955312679932
    0x1.eebd551e858e9p+7,  // 247.3697900331529
    0x1.adb3a637af748p+6,  // 107.42543875702279
    0x1.176c66a0a19e3p+4,  // 17.46396506067857
    0x1.c4bfb83397377p-1,  // 0.8842752039887348
};
static_assert(p2[0] == -2.7103228277757836 && p2[1] == -15.16627177689612 &&
                  p2[2] == -19.78455414871922 && p2[3] == -8.810095882831222 &&
                  p2[4] == -1.4479614616899843 && p2[5] == -0.07368960033239455 &&
                  p2[6] == -6.513538773271817e-21,
              "p2");
static_assert(q2[0] == 44.992760373789366 && q2[1] == 202.40955312679932 &&
                  q2[2] == 247.3697900331529 && q2[3] == 107.42543875702279 &&
                  q2[4] == 17.46396506067857 && q2[5] == 0.8842752039887348,
              "q2");

// Error exit: -xinf for a positive argument, +xinf for zero and negative ones.
double error_value(double arg) { return arg > zero ? -xinf : xinf; }

}  // namespace

double psi(const double* argument) {
    const double arg = *argument;
    double x = arg;
    double w = std::fabs(x);
    double aug = zero;

    if (std::isnan(x)) return x;  // NaN in, NaN out; never truncated to int
    if (-x >= xmax1 || w < xmin1) return error_value(arg);  // x <= -4.5e15, |x| < 2.23e-308

    if (x < half) {
        if (w <= xsmall) {
            aug = -(one / x);  // |x| tiny: pi*cot(pi*x) ~ 1/x
        } else {
            // -pi*cot(pi*x) from one tangent: f = frac(|x|) lies in quarter nq of [0, 1);
            // z in [0, pi/4] with pi*cot(pi*f) = +-4*piov4*(cot z or tan z).
            double sgn = x < zero ? piov4 : -piov4;
            w = w - std::trunc(w);
            const int nq = static_cast<int>(w * four);  // 0..3
            w = four * (w - nq * fourth);
            int n = nq / 2;
            if (n + n != nq) w = one - w;
            const double z = piov4 * w;
            if (n % 2 != 0) sgn = -sgn;
            n = (nq + 1) / 2;
            if (n % 2 == 0) {
                if (z == zero) return error_value(arg);  // pole: a negative integer
                aug = sgn * (four / std::tan(z));
            } else {
                aug = sgn * (four * std::tan(z));  // zero at a negative half-integer
            }
        }
        x = one - x;
    }

    if (x <= three) {
        // (x - x0) * P1(x)/Q1(x); x0 split as 187/128 + x02 so that x - x0 keeps its digits.
        double den = x;
        double upper = p1[0] * x;
        for (int i = 1; i <= 7; ++i) {
            den = (den + q1[i - 1]) * x;
            upper = (upper + p1[i]) * x;
        }
        den = (upper + p1[8]) / (den + q1[7]);
        x = (x - x01 / x01d) - x02;
        return den * x + aug;
    }

    if (x < xlarge) {
        // Asymptotic form: ln x - 1/(2x) + P2(w)/Q2(w), w = 1/x^2.
        w = one / (x * x);
        double den = w;
        double upper = p2[0] * w;
        for (int i = 1; i <= 5; ++i) {
            den = (den + q2[i - 1]) * w;
            upper = (upper + p2[i]) * w;
        }
        aug = ((upper + p2[6]) / (den + q2[5]) - half / x) + aug;
    }
    return aug + std::log(x);
}

}  // namespace kolvar_numerics
