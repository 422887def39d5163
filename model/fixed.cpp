// The fit with one of R and beta fixed: see fixed.hpp.

#include "model/fixed.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "model/cells.hpp"
#include "model/golden.hpp"
#include "numerics/special.hpp"
#include "numerics/zeroin.hpp"

namespace kolvar_model {

using kolvar_estimator::fit_cap;
using kolvar_estimator::fit_first_trial;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double lowest_R = 0x1p-32;     // the bottom of the search in R, as ggd_fit's
constexpr double log_R_tolerance = 1e-12;  // of the golden-section search in ln R
constexpr int most_doublings = 64;       // of the bracket search in ln beta

void check_pass(const kolvar_estimator::PassCheck& check) {
    if (check.check) check();
}

// Whether v is a value that fixes a parameter.
bool fixes(double v) { return v > 0 && v < HUGE_VAL; }

// R fixed, exact values: W / (R sum f |x|^R), the terms in index order.
double closed_form_beta(const Observations& obs, double R) {
    double W = 0, S = 0;
    for (std::size_t i = 0; i < obs.n; ++i) {
        const double f = obs.freq ? obs.freq[i] : 1;
        if (f == 0) continue;
        const double m = std::fabs(obs.x[i]);
        W += f;
        S += f * (R == 2 ? m * m : std::pow(m, R));
    }
    return W / (R * S);
}

// R fixed, any observations: ln beta' (the data set's units) where the slope of nll
// in ln beta' changes sign.
double profile_log_beta(const DataSet& data, double R, const kolvar_estimator::PassCheck& check) {
    // the start: the magnitudes taken as exact values, cells of 0 at delta/4
    double W = 0, S = 0;
    const auto add = [&](const std::vector<Distinct>& list, double shift) {
        for (const Distinct& d : list) {
            const double v = std::max(std::fabs(d.m) + shift, data.delta / 4);
            if (!(v > 0)) continue;
            W += d.count;
            S += d.count * std::pow(v, R);
        }
    };
    add(data.exact, 0);
    add(data.cells, 0);
    add(data.tails, data.delta / 2);
    const double start = W > 0 && S > 0 && S < HUGE_VAL ? std::log(W / (R * S)) : 0;
    // d nll / d ln beta' = -g[1] / R, g[1] the slope in ln s = -ln beta' / R
    const auto slope = [&](double w) {
        check_pass(check);
        return -log_likelihood(data, R, w, true).g[1] / R;
    };
    double a = start, fa = slope(a), step = 1;
    double b = a, fb = fa;
    for (int k = 0; k < most_doublings && !(fa * fb < 0) && fb != 0; ++k, step *= 2) {
        a = b;
        fa = fb;
        b = fa < 0 ? a + step : a - step;  // downhill
        fb = slope(b);
        if (std::isnan(fb)) break;
    }
    if (fb == 0) return b;
    if (!(fa * fb < 0)) return std::isnan(fb) ? a : b;
    return kolvar_numerics::zeroin_known(a, fa, b, fb, slope, 0).x;
}

// The grid of the search in R: quarter octaves from the cap down to fit_first_trial,
// then doubling steps down to lowest_R.
std::vector<double> R_grid(bool zeros) {
    std::vector<double> grid;
    for (int k = 0;; ++k) {
        const double R = fit_cap * std::exp2(-k / 4.0);
        if (R < fit_first_trial) break;
        grid.push_back(R);
    }
    if (!zeros) {
        for (double R = grid.back() / 2; R > lowest_R; R /= 2) grid.push_back(R);
        grid.push_back(lowest_R);
    }
    return grid;
}

// beta fixed: the R of the lowest nll.
double profile_R(const DataSet& data, double beta, const kolvar_estimator::PassCheck& check) {
    const double log_beta = std::log(beta);
    const auto nll = [&](double u) {
        check_pass(check);
        const double R = std::exp(u);
        return log_likelihood(data, R, log_beta + R * (data.scale_exponent * ln2), false).nll;
    };
    const std::vector<double> grid = R_grid(data.zeros != 0);
    std::size_t best = 0;
    std::vector<double> values;
    for (const double R : grid) {
        values.push_back(nll(std::log(R)));
        if (values.back() < values[best] || std::isnan(values[best])) best = values.size() - 1;
    }
    if (best == 0 || best + 1 == grid.size()) return grid[best];  // the cap, or a collapse
    const Minimum m = golden_minimum(nll, std::log(grid[best + 1]), std::log(grid[best - 1]),
                                     log_R_tolerance);
    return m.f <= values[best] ? std::min(std::exp(m.x), fit_cap) : grid[best];
}

// The bounds x exp(-+z sd) of x with variance var, sd of ln x = sqrt(var) / x; 0 and
// Inf where var is not positive.
void log_normal_bounds(double x, double var, double z, double& lo, double& hi) {
    if (!(var > 0)) {
        lo = std::isnan(z) ? nan : 0;
        hi = std::isnan(z) ? nan : HUGE_VAL;
        return;
    }
    const double sd = std::sqrt(var) / x;
    lo = std::min(x, x * std::exp(-z * sd));
    hi = std::max(x, x * std::exp(z * sd));
}

}  // namespace

int free_count(Fixed fixed) { return 2 - fixes(fixed.R) - fixes(fixed.beta); }

Estimate ggd_fit_fixed(const Observations& obs, double alpha, Fixed fixed,
                       kolvar_estimator::PassCheck check, unsigned threads) {
    const bool R_fixed = fixes(fixed.R), beta_fixed = fixes(fixed.beta);
    if (!R_fixed && !beta_fixed) return ggd_fit(obs, alpha, check, threads);
    Estimate e{nan, nan, nan, {{nan, nan}, {nan, nan}}, {{nan, nan}, {nan, nan}}, nan, 0, 0, 0,
               FitStatus::nothing, nan, nan};
    if (!(obs.delta >= 0 && obs.delta < HUGE_VAL)) return e;
    const DataSet data = data_set(obs);
    e.count = data.count;
    if (!data.informative) return e;
    count_kinds(data, e);
    const bool exact = data.cells.empty() && data.tails.empty();

    if (R_fixed && beta_fixed) {
        e.R = fixed.R;
        e.beta = fixed.beta;
    } else if (R_fixed) {
        e.R = fixed.R;
        if (exact) {
            check_pass(check);
            e.beta = closed_form_beta(obs, e.R);
        }
        if (!exact || !(e.beta > 0 && e.beta < HUGE_VAL)) {
            // cells and tails, or sums beyond the doubles: in the data set's units
            const double w = profile_log_beta(data, e.R, check);
            e.beta = std::exp(w - e.R * (data.scale_exponent * ln2));
        }
    } else {
        e.beta = fixed.beta;
        e.R = profile_R(data, e.beta, check);
    }
    check_pass(check);
    const Likelihood l = ggd_likelihood(obs, e.R, e.beta);
    e.nll = l.nll;
    // The variance of the free parameter with the other fixed: 1 / H_ii of the
    // information H = avar^-1, i.e. avar_ii - avar_ij^2 / avar_jj.
    const double (&v)[2][2] = l.avar;
    double var_R = 0, var_beta = 0;
    if (R_fixed && !beta_fixed) {
        var_beta = exact ? e.R * e.beta * e.beta / std::ldexp(data.exact_count, data.count_exponent)
                         : v[1][1] - v[0][1] * v[0][1] / v[0][0];
    } else if (beta_fixed && !R_fixed) {
        var_R = v[0][0] - v[0][1] * v[0][1] / v[1][1];
    }
    e.avar[0][0] = var_R;
    e.avar[1][1] = var_beta;
    e.avar[0][1] = e.avar[1][0] = 0;
    const double z = alpha > 0 && alpha < 1 ? kolvar_numerics::normal_upper_quantile(alpha) : nan;
    const auto interval = [&](int k, double x, double var, bool free) {
        if (free) {
            log_normal_bounds(x, var, z, e.ci[0][k], e.ci[1][k]);
        } else {
            e.ci[0][k] = e.ci[1][k] = x;
        }
    };
    interval(0, e.R, var_R, !R_fixed);
    interval(1, e.beta, var_beta, !beta_fixed);
    e.status = R_fixed ? FitStatus::interior : fit_status(e.R, data.zeros, obs.delta > 0);
    return e;
}

}  // namespace kolvar_model
