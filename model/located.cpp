// The fit with a location: see located.hpp.

#include "model/located.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "estimator/ordered_pass.hpp"
#include "estimator/threads.hpp"
#include "model/golden.hpp"
#include "numerics/special.hpp"
#include "numerics/zeroin.hpp"

namespace kolvar_model {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr int most_descent_steps = 30;
constexpr double descent_gain = 1e-12;   // relative to max(1, |nll|)
constexpr int coarse_points = 17;        // the scan of S in rank (R <= 1)
constexpr std::ptrdiff_t window = 16;    // ranks about the best sample searched in full
constexpr double lowest_quantile = 0.1;  // the range of the scans
constexpr double step_fraction = 1e-3;   // of the scale: the second difference (cells)
constexpr double location_tolerance = 1e-10;  // of the golden search, relative to the range
constexpr std::size_t start_samples = 1 << 14;  // of the search on many cells or tails
constexpr std::size_t sort_block = 1 << 20;     // values sorted between two checks

void check_pass(const kolvar_estimator::PassCheck& check) {
    if (check.check) check();
}

// The values of non-zero frequency with their frequencies, sorted by value (-0 before
// +0), then frequency: in blocks, then merged, with the check between the steps (one
// sort of 2e7 values takes seconds); the order is total, so it is that of one sort.
struct Sorted {
    std::vector<double> x, f, cumulative;  // cumulative[i]: sum of f[0..i]
    double quantile_index(double q) const {
        const double target = q * cumulative.back();
        return static_cast<double>(std::lower_bound(cumulative.begin(), cumulative.end(), target) -
                                   cumulative.begin());
    }
};

Sorted sorted(const Observations& obs, bool uncensored_only,
              const kolvar_estimator::PassCheck& check) {
    std::vector<std::pair<double, double>> v;
    for (std::size_t i = 0; i < obs.n; ++i) {
        const double f = obs.freq ? obs.freq[i] : 1;
        if (f == 0 || (uncensored_only && obs.censored && obs.censored[i] != 0)) continue;
        v.emplace_back(obs.x[i], f);
    }
    const auto before = [](const std::pair<double, double>& a, const std::pair<double, double>& b) {
        if (a.first != b.first) return a.first < b.first;
        if (std::signbit(a.first) != std::signbit(b.first)) return std::signbit(a.first);
        return a.second < b.second;
    };
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; i += sort_block) {
        check_pass(check);
        std::sort(v.begin() + i, v.begin() + std::min(n, i + sort_block), before);
    }
    for (std::size_t width = sort_block; width < n; width *= 2) {
        for (std::size_t i = 0; i + width < n; i += 2 * width) {
            check_pass(check);
            std::inplace_merge(v.begin() + i, v.begin() + i + width,
                               v.begin() + std::min(n, i + 2 * width), before);
        }
    }
    Sorted s;
    double c = 0;
    for (const auto& p : v) {
        s.x.push_back(p.first);
        s.f.push_back(p.second);
        s.cumulative.push_back(c += p.second);
    }
    return s;
}

// The mu that minimizes S(mu) = sum f |x - mu|^R over the sorted values s, from the
// current mu; the terms in units of the range, so that no power overflows.
double centre_at(const Sorted& s, double R, double mu, const kolvar_estimator::PassCheck& check) {
    const double lo = s.x.front(), hi = s.x.back(), span = hi - lo;
    if (!(span > 0)) return lo;
    const std::size_t n = s.x.size();
    if (R > 1) {
        // the slope of S, up to the factor -R span^(R-1): decreasing in mu
        const auto slope = [&](double m) {
            check_pass(check);
            double g = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const double d = (s.x[i] - m) / span;
                g += s.f[i] * std::copysign(std::pow(std::fabs(d), R - 1), d);
            }
            return g;
        };
        return kolvar_numerics::zeroin_known(lo, slope(lo), hi, slope(hi), slope, 0).x;
    }
    const auto S = [&](double m) {
        check_pass(check);
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) sum += s.f[i] * std::pow(std::fabs(s.x[i] - m) / span, R);
        return sum;
    };
    const auto at_rank = [&](double k) { return S(s.x[static_cast<std::size_t>(k)]); };
    const double first = s.quantile_index(lowest_quantile);
    const double last = s.quantile_index(1 - lowest_quantile);
    double best_rank = first, best = at_rank(first);
    const double spacing = (last - first) / (coarse_points - 1);
    for (int k = 1; k < coarse_points; ++k) {
        const double r = std::round(first + k * spacing);
        const double v = at_rank(r);
        if (v < best) {
            best = v;
            best_rank = r;
        }
    }
    // golden section in rank between the coarse neighbours, on whole ranks
    const auto rounded = [&](double r) { return at_rank(std::round(r)); };
    const Minimum g = golden_minimum(rounded, std::max(first, best_rank - spacing),
                                     std::min(last, best_rank + spacing), 1);
    if (g.f < best) {
        best = g.f;
        best_rank = std::round(g.x);
    }
    const auto centre = static_cast<std::ptrdiff_t>(best_rank);
    double best_mu = s.x[static_cast<std::size_t>(centre)];
    for (std::ptrdiff_t r = std::max<std::ptrdiff_t>(0, centre - window);
         r <= std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(n) - 1, centre + window); ++r) {
        const double v = at_rank(static_cast<double>(r));
        if (v < best) {
            best = v;
            best_mu = s.x[static_cast<std::size_t>(r)];
        }
    }
    return S(mu) < best ? mu : best_mu;
}

struct Located {
    double mu;
    Estimate e;
};

// The information in mu alone at the estimate e of the observations shifted by mu.
double location_information(const Observations& obs, const Estimate& e, double mu, bool exact) {
    const double R = e.R, beta = e.beta;
    if (exact && R >= 2) {
        double sum = 0;
        for (std::size_t i = 0; i < obs.n; ++i) {
            const double f = obs.freq ? obs.freq[i] : 1;
            if (f != 0) sum += f * std::pow(std::fabs(obs.x[i] - mu), R - 2);
        }
        const double observed = beta * R * (R - 1) * sum;
        if (observed < HUGE_VAL) return observed;
    }
    if (exact) {
        if (!(R > 0.5)) return HUGE_VAL;
        using kolvar_numerics::log_gamma;
        return e.count * R * R * std::pow(beta, 2 / R) *
               std::exp(log_gamma(2 - 1 / R) - log_gamma(1 / R));
    }
    const double h = step_fraction * std::pow(beta, -1 / R);
    const auto nll = [&](double m) { return ggd_likelihood(shifted(obs, m).obs, R, beta).nll; };
    return (nll(mu + h) - 2 * nll(mu) + nll(mu - h)) / (h * h);
}

// Whether the mean of the exact values lies more than z standard errors from 0.  The
// sums are formed in parts of screen_part values, each in index order, and the parts'
// sums added in index order: the same on any thread count.
constexpr std::size_t screen_part = 1 << 16;

bool looks_off_centre(const Observations& obs, double z, unsigned threads) {
    const std::size_t parts = (obs.n + screen_part - 1) / screen_part;
    const auto part = [&](std::size_t p) {
        return std::pair{p * screen_part, std::min(obs.n, (p + 1) * screen_part)};
    };
    const auto f = [&](std::size_t i) { return obs.freq ? obs.freq[i] : 1; };
    std::vector<double> a(parts), b(parts);
    kolvar_estimator::for_each_task(parts, threads, [&](std::size_t p) {
        double largest = 0;
        for (auto [i, end] = part(p); i < end; ++i) largest = std::max(largest, std::fabs(obs.x[i]));
        a[p] = largest;
    });
    const double largest = parts ? *std::max_element(a.begin(), a.end()) : 0;
    if (!(largest > 0 && largest < HUGE_VAL)) return false;
    kolvar_estimator::for_each_task(parts, threads, [&](std::size_t p) {
        double W = 0, S = 0;
        for (auto [i, end] = part(p); i < end; ++i) {
            W += f(i);
            S += f(i) * (obs.x[i] / largest);
        }
        a[p] = W;
        b[p] = S;
    });
    double W = 0, S = 0;
    for (std::size_t p = 0; p < parts; ++p) {
        W += a[p];
        S += b[p];
    }
    const double mean = S / W;
    kolvar_estimator::for_each_task(parts, threads, [&](std::size_t p) {
        double V = 0;
        for (auto [i, end] = part(p); i < end; ++i) {
            const double d = obs.x[i] / largest - mean;
            V += f(i) * d * d;
        }
        a[p] = V;
    });
    double V = 0;
    for (std::size_t p = 0; p < parts; ++p) V += a[p];
    return W > 1 && std::fabs(mean) > z * std::sqrt(V / W / W);
}

bool has_censored(const Observations& obs) {
    if (!obs.censored) return false;
    for (std::size_t i = 0; i < obs.n; ++i)
        if (obs.censored[i] != 0 && (!obs.freq || obs.freq[i] != 0)) return true;
    return false;
}

Located refined(const Observations& obs, double alpha, Fixed fixed,
                const kolvar_estimator::PassCheck& check, unsigned threads);

// The located maximum, from the fit at the median.
Located locate(const Observations& obs, double alpha, Fixed fixed,
               const kolvar_estimator::PassCheck& check, unsigned threads) {
    const bool exact = obs.delta == 0 && !has_censored(obs);
    Sorted s = sorted(obs, true, check);
    if (s.x.empty()) s = sorted(obs, false, check);
    const auto fit_at = [&](double mu) {
        return ggd_fit_fixed(shifted(obs, mu).obs, alpha, fixed, check, threads);
    };
    double mu = s.x[static_cast<std::size_t>(s.quantile_index(0.5))];
    Estimate at = fit_at(mu);
    if (exact) {
        for (int k = 0; k < most_descent_steps && std::isfinite(at.R); ++k) {
            const double next = centre_at(s, at.R, mu, check);
            if (next == mu) break;
            const Estimate e = fit_at(next);
            if (!(e.nll < at.nll)) break;
            const double gain = at.nll - e.nll;
            mu = next;
            at = e;
            if (gain <= descent_gain * std::max(1.0, std::fabs(at.nll))) break;
        }
        return {mu, at};
    }
    if (obs.n > 2 * start_samples) return refined(obs, alpha, fixed, check, threads);
    // cells and tails: the profile at the deciles, then golden-section search
    const auto profile = [&](double m) { return fit_at(m).nll; };
    std::vector<double> points;
    for (int k = 1; k <= 9; ++k) points.push_back(s.x[static_cast<std::size_t>(s.quantile_index(k / 10.0))]);
    points.push_back(mu);
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    std::size_t best = 0;
    std::vector<double> values;
    for (const double p : points) {
        values.push_back(profile(p));
        if (values.back() < values[best]) best = values.size() - 1;
    }
    const double a = points[best == 0 ? 0 : best - 1];
    const double b = points[std::min(best + 1, points.size() - 1)];
    const double tol = location_tolerance * std::max(s.x.back() - s.x.front(), std::fabs(points[best]));
    const Minimum m = a < b ? golden_minimum(profile, a, b, tol) : Minimum{points[best], values[best]};
    mu = m.f < values[best] ? m.x : points[best];
    return {mu, fit_at(mu)};
}

// Cells and tails of many observations: the search on every k-th observation, then
// two parabolas through the profile of all of them, at steps of the subsample's
// standard error of mu and of an eighth of it (the profile is smooth and, near its
// maximum, quadratic in mu): some 7 fits of all the observations instead of some 60.
Located refined(const Observations& obs, double alpha, Fixed fixed,
                const kolvar_estimator::PassCheck& check, unsigned threads) {
    const std::size_t k = obs.n / start_samples;
    std::vector<double> x, f, c;
    for (std::size_t i = 0; i < obs.n; i += k) {
        x.push_back(obs.x[i]);
        f.push_back(obs.freq ? obs.freq[i] : 1);
        c.push_back(obs.censored ? obs.censored[i] : 0);
    }
    Observations sub = obs;
    sub.x = x.data();
    sub.freq = f.data();
    sub.censored = c.data();
    sub.n = x.size();
    const auto fit_at = [&](double mu) {
        return ggd_fit_fixed(shifted(obs, mu).obs, alpha, fixed, check, threads);
    };
    const Located start = locate(sub, alpha, fixed, check, threads);
    if (start.e.status == FitStatus::nothing) return {start.mu, fit_at(start.mu)};
    const double information = location_information(sub, start.e, start.mu, false);
    double h = information > 0 && information < HUGE_VAL ? 1 / std::sqrt(information) : 0;
    Located best{start.mu, fit_at(start.mu)};
    for (int round = 0; round < 2 && h > 0; ++round, h /= 8) {
        const double m = best.mu;
        const Estimate lo = fit_at(m - h), hi = fit_at(m + h);
        const double curvature = lo.nll - 2 * best.e.nll + hi.nll;
        if (lo.nll < best.e.nll) best = {m - h, lo};
        if (hi.nll < best.e.nll) best = {m + h, hi};
        if (!(curvature > 0)) continue;
        const double vertex = m + h * (lo.nll - hi.nll) / (2 * curvature);
        if (!(std::fabs(vertex - m) <= 4 * h)) continue;
        const Estimate v = fit_at(vertex);
        if (v.nll < best.e.nll) best = {vertex, v};
    }
    return best;
}

}  // namespace

Shifted shifted(const Observations& obs, double loc) {
    Shifted s;
    s.obs = obs;
    if (loc == 0) return s;  // the values as given, bit for bit
    s.x.resize(obs.n);
    for (std::size_t i = 0; i < obs.n; ++i) s.x[i] = obs.x[i] - loc;
    s.obs.x = s.x.data();
    return s;
}

LocatedEstimate ggd_fit_located(const Observations& obs, double alpha, const FitOptions& options,
                                kolvar_estimator::PassCheck check, unsigned threads) {
    LocatedEstimate out{{}, options.loc, 0, {options.loc, options.loc},
                        free_count(options.fixed) + (options.fit_loc ? 1 : 0), nan, nan, false};
    if (!options.fit_loc) {
        const Shifted s = shifted(obs, options.loc);
        const double z =
            kolvar_numerics::normal_upper_quantile(off_centre_margin * off_centre_level);
        const bool exact = obs.delta == 0 && !has_censored(obs);
        // the screen of exact values on the threads the fit's passes leave, beside the
        // fit, or after it
        bool looks = false;
        kolvar_estimator::with_beside(
            threads,
            [&] { out.estimate = ggd_fit_fixed(s.obs, alpha, options.fixed, check, threads); },
            [&](unsigned t) { looks = exact && looks_off_centre(s.obs, z, t); });
        if (exact && out.estimate.status != FitStatus::nothing && looks) {
            const Located l = locate(s.obs, alpha, options.fixed, check, threads);
            out.centre = l.mu + options.loc;
            out.centre_statistic = std::max(0.0, 2 * (out.estimate.nll - l.e.nll));
            out.off_centre = out.centre_statistic > z * z;
        }
        return out;
    }
    const bool exact = obs.delta == 0 && !has_censored(obs);
    const Located l = locate(obs, alpha, options.fixed, check, threads);
    out.estimate = l.e;
    out.loc = l.mu;
    if (l.e.status == FitStatus::nothing) {
        out.loc_var = out.loc_ci[0] = out.loc_ci[1] = nan;
        return out;
    }
    const double information = location_information(obs, l.e, l.mu, exact);
    out.loc_var = information > 0 && information < HUGE_VAL ? 1 / information : nan;
    const double z = alpha > 0 && alpha < 1 ? kolvar_numerics::normal_upper_quantile(alpha) : nan;
    const double sd = std::sqrt(out.loc_var);
    out.loc_ci[0] = l.mu - z * sd;
    out.loc_ci[1] = l.mu + z * sd;
    return out;
}

}  // namespace kolvar_model
