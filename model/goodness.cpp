// Goodness of fit by the parametric bootstrap: see goodness.hpp.

#include "model/goodness.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>

#include "estimator/threads.hpp"
#if KOLVAR_HAS_THREADS
#include <thread>
#endif

#include "model/distribution.hpp"
#include "model/draw.hpp"
#include "numerics/fp_environment.hpp"
#include "numerics/special.hpp"

namespace kolvar_model {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double min_expected = 5;  // of a bin of the chi-square
constexpr int fitted_parameters = 2;

// ---- the replicates' generators ----

// splitmix64 (Steele, Lea and Flood 2014): well-spread seeds of the replicates' streams
// from one seed and the replicate's index.
std::uint64_t splitmix64(std::uint64_t z) {
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

struct Stream {
    std::mt19937_64 bits;
    explicit Stream(std::uint64_t seed, std::size_t b) : bits(splitmix64(splitmix64(seed) ^ b)) {}
    // uniform on [0, 1): the top 53 bits times 2^-53
    double uniform() { return static_cast<double>(bits() >> 11) * 0x1p-53; }
};

bool fill_uniform(void* s, double* out, std::size_t n) {
    Stream& st = *static_cast<Stream*>(s);
    for (std::size_t i = 0; i < n; ++i) out[i] = st.uniform();
    return true;
}

// Marsaglia's polar method: (v1, v2) uniform in the unit disc, s = v1^2 + v2^2, gives
// the pair v1 m, v2 m of independent standard normals, m = sqrt(-2 ln s / s).
bool fill_normal(void* s, double* out, std::size_t n) {
    Stream& st = *static_cast<Stream*>(s);
    for (std::size_t i = 0; i < n;) {
        double v1, v2, r;
        do {
            v1 = 2 * st.uniform() - 1;
            v2 = 2 * st.uniform() - 1;
            r = v1 * v1 + v2 * v2;
        } while (!(r < 1 && r > 0));
        const double m = std::sqrt(-2 * std::log(r) / r);
        out[i++] = v1 * m;
        if (i < n) out[i++] = v2 * m;
    }
    return true;
}

// ---- the data as the test sees it ----

// The censoring levels of each side (NaN: none on that side).
struct Clip {
    double lower = nan, upper = nan;
};

// The observations in the form the statistics take: the values with their counts.
struct Sample {
    std::vector<double> x, count, marks;
    double N = 0;
    double delta = 0;
    Clip clip;
    Observations obs() const {
        Observations o;
        o.x = x.data();
        o.freq = count.data();
        o.censored = clip.lower == clip.lower || clip.upper == clip.upper ? marks.data() : nullptr;
        o.n = x.size();
        o.delta = delta;
        return o;
    }
};

// ---- the EDF statistics of exact values ----

// T of the N sorted values x (each of count 1) under (R, beta).
double edf_statistic(GofStatistic s, std::vector<double>& x, double R, double beta) {
    if (!(valid_parameter(R) && valid_parameter(beta))) return inf;
    std::sort(x.begin(), x.end());
    const std::size_t n = x.size();
    const double nd = static_cast<double>(n);
    std::vector<double> u(n);
    const Column r{&R, 1}, b{&beta, 1}, c{x.data(), n};
    if (s == GofStatistic::ad) {
        std::vector<double> lo(n), hi(n);
        ggd_logcdf(c, r, b, false, lo.data(), n);
        ggd_logcdf(c, r, b, true, hi.data(), n);
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i)
            sum += (2.0 * static_cast<double>(i) + 1) * (lo[i] + hi[n - 1 - i]);
        return -nd - sum / nd;
    }
    ggd_cdf(c, r, b, false, u.data(), n);
    double t = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double id = static_cast<double>(i);
        if (s == GofStatistic::ks) {
            t = std::max({t, (id + 1) / nd - u[i], u[i] - id / nd});
        } else {
            const double e = u[i] - (2 * id + 1) / (2 * nd);
            t += e * e;
        }
    }
    return s == GofStatistic::ks ? t : t + 1 / (12 * nd);
}

// ---- the chi-square ----

struct ChiSquare {
    double X2 = nan, bins = nan;
};

// The ordered edges of the bins, -Inf first and +Inf last, for the sample under (R, beta).
std::vector<double> bin_edges(const Sample& s, double R, double beta) {
    const double lo = s.clip.lower, hi = s.clip.upper;
    std::vector<double> e{-inf};
    if (s.delta > 0) {
        // the cells of the grid k*delta that hold an exact value, between the tails'
        // inner edges; a run of empty cells between two occupied ones is one bin
        const double d = s.delta;
        const double lo_edge = lo == lo ? (std::nearbyint(lo / d) + 0.5) * d : -inf;
        const double hi_edge = hi == hi ? (std::nearbyint(hi / d) - 0.5) * d : inf;
        if (lo == lo) e.push_back(lo_edge);
        std::vector<double> k;
        for (std::size_t i = 0; i < s.x.size(); ++i) {
            if (s.marks[i] != 0) continue;
            const double c = std::nearbyint(s.x[i] / d);
            if ((c - 0.5) * d >= lo_edge && (c + 0.5) * d <= hi_edge) k.push_back(c);
        }
        std::sort(k.begin(), k.end());
        k.erase(std::unique(k.begin(), k.end()), k.end());
        for (std::size_t j = 0; j < k.size(); ++j) {
            if (j > 0 || lo == lo) e.push_back((k[j] - 0.5) * d);
            if (j + 1 < k.size() || hi == hi) e.push_back((k[j] + 0.5) * d);
        }
        if (hi == hi) e.push_back(hi_edge);
        e.push_back(inf);
        std::sort(e.begin(), e.end());
        e.erase(std::unique(e.begin(), e.end()), e.end());
        return e;
    }
    // equal probability under the fitted law between the clipping levels
    const Column r{&R, 1}, b{&beta, 1};
    double p_lo = 0, p_hi = 1;
    if (lo == lo) ggd_cdf({&lo, 1}, r, b, false, &p_lo, 1);
    if (hi == hi) ggd_cdf({&hi, 1}, r, b, false, &p_hi, 1);
    double inner = 0;
    for (std::size_t i = 0; i < s.x.size(); ++i)
        if (s.marks[i] == 0) inner += s.count[i];
    const int k = std::max(3, static_cast<int>(std::ceil(2 * std::pow(inner, 0.4))));
    if (lo == lo) e.push_back(lo);
    for (int j = 1; j < k; ++j) {
        const double p = p_lo + (p_hi - p_lo) * j / k;
        double q = 0;
        ggd_inv({&p, 1}, r, b, &q, 1);
        if (q > e.back() && q < inf) e.push_back(q);
    }
    if (hi == hi && hi > e.back()) e.push_back(hi);
    e.push_back(inf);
    return e;
}

ChiSquare chi_square(const Sample& s, double R, double beta) {
    ChiSquare c;
    if (!(valid_parameter(R) && valid_parameter(beta))) {
        c.X2 = inf;
        return c;
    }
    const std::vector<double> e = bin_edges(s, R, beta);
    const std::size_t K = e.size() - 1;
    std::vector<double> observed(K, 0), expected(K);
    for (std::size_t i = 0; i < s.x.size(); ++i) {
        // censored values in their tail's bin, the first or the last
        std::size_t j;
        if (s.marks[i] != 0) {
            j = s.x[i] < 0 ? 0 : K - 1;
        } else {
            j = static_cast<std::size_t>(std::upper_bound(e.begin(), e.end(), s.x[i]) - e.begin());
            j = std::min(std::max<std::size_t>(j, 1), K) - 1;
        }
        observed[j] += s.count[i];
    }
    const Column r{&R, 1}, b{&beta, 1};
    ggd_prob({e.data(), K}, {e.data() + 1, K}, r, b, expected.data(), K);
    // merged from -Inf up, each bin closed where its expected count reaches 5
    std::vector<double> O, E;
    double o = 0, x = 0;
    for (std::size_t j = 0; j < K; ++j) {
        o += observed[j];
        x += s.N * expected[j];
        if (x >= min_expected) {
            O.push_back(o);
            E.push_back(x);
            o = x = 0;
        }
    }
    if (O.empty()) {
        O.push_back(0);
        E.push_back(0);
    }
    O.back() += o;
    E.back() += x;
    c.X2 = 0;
    for (std::size_t j = 0; j < O.size(); ++j) c.X2 += (O[j] - E[j]) * (O[j] - E[j]) / E[j];
    c.bins = static_cast<double>(O.size());
    return c;
}

// ---- one statistic of a sample under its fit ----

double statistic(GofStatistic st, const Sample& s, double R, double beta, ChiSquare* chi = nullptr) {
    if (st == GofStatistic::chi2) {
        const ChiSquare c = chi_square(s, R, beta);
        if (chi) *chi = c;
        return c.X2;
    }
    std::vector<double> x;
    x.reserve(static_cast<std::size_t>(s.N));
    for (std::size_t i = 0; i < s.x.size(); ++i)
        x.insert(x.end(), static_cast<std::size_t>(s.count[i]), s.x[i]);
    return edf_statistic(st, x, R, beta);
}

// The test's own rules, after the fit's.
Verdict gof_rules(const Arguments& a, const GofOptions& o, Clip& clip) {
    const Observations& obs = a.obs;
    const bool cells = a.resolution_given;
    bool censored = false;
    for (std::size_t i = 0; obs.censored && i < obs.n; ++i)
        if (obs.censored[i] != 0 && !(obs.freq && obs.freq[i] == 0)) censored = true;
    if (o.statistic != GofStatistic::chi2 && (cells || censored))
        return {Rule::gof_statistic, no_element};
    if (obs.freq) {
        double sum = 0;
        for (std::size_t i = 0; i < obs.n; ++i) {
            if (obs.freq[i] != std::floor(obs.freq[i])) return {Rule::gof_freq, i};
            sum += obs.freq[i];
        }
        if (sum > kolvar_estimator::max_samples) return {Rule::gof_freq, no_element};
    }
    for (std::size_t i = 0; censored && i < obs.n; ++i) {
        if (obs.censored[i] == 0 || (obs.freq && obs.freq[i] == 0)) continue;
        const double x = obs.x[i];
        double& level = x < 0 ? clip.lower : clip.upper;
        if (x == 0 || (level == level && level != x)) return {Rule::gof_clipping, i};
        level = x;
    }
    if (o.resamples > max_resamples) return {Rule::resamples_value, no_element};
    return {};
}

// The sample of the arguments: values of non-zero frequency with their counts.
Sample sample_of(const Arguments& a, Clip clip) {
    Sample s;
    const Observations& obs = a.obs;
    s.delta = a.resolution_given ? obs.delta : 0;
    s.clip = clip;
    for (std::size_t i = 0; i < obs.n; ++i) {
        const double f = obs.freq ? obs.freq[i] : 1;
        if (f == 0) continue;
        s.x.push_back(obs.x[i]);
        s.count.push_back(f);
        s.marks.push_back(obs.censored ? obs.censored[i] : 0);
        s.N += f;
    }
    return s;
}

// Replicate b: N draws from (R, beta), on the grid and clipped as the data are, each of
// count 1, into s (whose vectors it reuses).
bool replicate(std::uint64_t seed, std::size_t b, double R, double beta, Sample& s,
               std::vector<double>& work, std::vector<std::size_t>& target) {
    const std::size_t N = static_cast<std::size_t>(s.N);
    Stream stream(seed, b);
    const std::size_t w = draw_width(N);
    work.resize(4 * w + span_width(N));
    target.resize(w);
    s.x.resize(N);
    s.count.assign(N, 1);
    s.marks.assign(N, 0);
    const DrawStatus st = ggd_draw({&R, 1}, {&beta, 1}, s.x.data(), N, {fill_normal, &stream},
                                   {fill_uniform, &stream},
                                   {work.data(), work.data() + 2 * w, target.data(), work.data() + 4 * w});
    if (st != DrawStatus::drawn) return false;
    for (std::size_t i = 0; i < N; ++i) {
        double& x = s.x[i];
        if (s.delta > 0) x = std::nearbyint(x / s.delta) * s.delta;
        if (s.clip.upper == s.clip.upper && x >= s.clip.upper) {
            x = s.clip.upper;
            s.marks[i] = 1;
        } else if (s.clip.lower == s.clip.lower && x <= s.clip.lower) {
            x = s.clip.lower;
            s.marks[i] = 1;
        }
    }
    return true;
}

}  // namespace

GofReport checked_gof(const Arguments& a, const GofOptions& o, kolvar_estimator::PassCheck check) {
    GofReport r;
    r.fit = checked_fit(a, o.alpha, check.check ? check : kolvar_estimator::PassCheck{},
                        o.threads);
    r.verdict = r.fit.verdict;
    if (r.verdict.rule != Rule::ok) return r;
    Clip clip;
    r.verdict = gof_rules(a, o, clip);
    if (r.verdict.rule != Rule::ok) return r;

    const Sample data = sample_of(a, clip);
    const Estimate& e = r.fit.estimate;
    ChiSquare chi;
    r.statistic = statistic(o.statistic, data, e.R, e.beta, &chi);
    if (o.statistic == GofStatistic::chi2) {
        r.bins = chi.bins;
        r.df = chi.bins - 1 - fitted_parameters;
        if (r.df >= 1) r.chi2_pvalue = kolvar_numerics::gamma_q(r.df / 2, r.statistic / 2);
    }
    if (o.resamples == 0) return r;

    r.null.assign(o.resamples, inf);
#if KOLVAR_HAS_THREADS
    const std::thread::id caller = std::this_thread::get_id();
    const auto on_caller = [caller] { return std::this_thread::get_id() == caller; };
#else
    const auto on_caller = [] { return true; };
#endif
    kolvar_estimator::for_each_task(
        o.resamples, kolvar_estimator::thread_count(o.threads), [&](std::size_t b) {
            if (check.check != nullptr && on_caller()) check();
            const kolvar_numerics::IeeeEnvironment ieee;
            Sample s;
            s.delta = data.delta;
            s.clip = data.clip;
            s.N = data.N;
            std::vector<double> work;
            std::vector<std::size_t> target;
            if (!replicate(o.seed, b, e.R, e.beta, s, work, target)) return;
            const Estimate f = ggd_fit(s.obs(), o.alpha);
            if (f.status == FitStatus::nothing) return;
            r.null[b] = statistic(o.statistic, s, f.R, f.beta);
        });
    double above = 0;
    for (const double t : r.null) above += t >= r.statistic ? 1 : 0;
    r.pvalue = (1 + above) / (static_cast<double>(o.resamples) + 1);
    return r;
}

}  // namespace kolvar_model
