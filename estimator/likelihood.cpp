// Placeholder: the likelihood of every kind of observation and its fit.
#include "estimator/likelihood.hpp"

#include <limits>

namespace kolvar_estimator {

Likelihood ggd_likelihood(const Observations&, double, double) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, {{nan, nan}, {nan, nan}}};
}

Estimate ggd_fit(const Observations&, double) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan, nan, {{nan, nan}, {nan, nan}}, {{nan, nan}, {nan, nan}}, nan,
            FitStatus::nothing};
}

}  // namespace kolvar_estimator
