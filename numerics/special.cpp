// The Boost.Math special functions behind numerics/special.hpp, with one policy for
// all (see the header).

#include "numerics/special.hpp"

#include <cmath>
#include <limits>

#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/special_functions/trigamma.hpp>

namespace kolvar_numerics {
namespace {

namespace bp = boost::math::policies;

using Policy = bp::policy<bp::promote_float<false>, bp::promote_double<false>,
                          bp::domain_error<bp::ignore_error>, bp::pole_error<bp::ignore_error>,
                          bp::overflow_error<bp::ignore_error>,
                          bp::underflow_error<bp::ignore_error>,
                          bp::evaluation_error<bp::ignore_error>,
                          bp::rounding_error<bp::ignore_error>,
                          bp::indeterminate_result_error<bp::ignore_error>>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

}  // namespace

double gamma_p(double a, double z) {
    if (!(a > 0) || !(z >= 0)) return nan;
    return boost::math::gamma_p(a, z, Policy());
}

double gamma_q(double a, double z) {
    if (!(a > 0) || !(z >= 0)) return nan;
    return boost::math::gamma_q(a, z, Policy());
}

double log_gamma_p(double a, double z) { return std::log(gamma_p(a, z)); }

double log_gamma_q(double a, double z) { return std::log(gamma_q(a, z)); }

double gamma_p_inv(double a, double p) {
    if (!(a > 0) || !(p >= 0 && p <= 1)) return nan;
    return boost::math::gamma_p_inv(a, p, Policy());
}

double gamma_q_inv(double a, double q) {
    if (!(a > 0) || !(q >= 0 && q <= 1)) return nan;
    return boost::math::gamma_q_inv(a, q, Policy());
}

double log_gamma(double x) {
    if (!(x > 0)) return nan;
    return boost::math::lgamma(x, Policy());
}

double trigamma(double x) {
    if (!(x > 0)) return nan;
    return boost::math::trigamma(x, Policy());
}

double normal_upper_quantile(double p) {
    if (!(p > 0 && p <= 1)) return nan;
    return std::sqrt(2.0) * boost::math::erfc_inv(p, Policy());
}

}  // namespace kolvar_numerics
