// threaded_kolvar() and threaded_wkolvar() (estimator/drivers.hpp): the data sets
// Unweighted and Weighted with their passes DLDR and S0 run through an OrderedPass
// (estimator/ordered_pass.hpp): each thread forms the terms ax^R [* wx] of a block,
// and the product of each with lx, exactly as the serial loop rounds them; the
// caller's thread adds them in index order with the operands in the serial loop's
// order (which also fixes the NaN that a sum of two NaNs keeps), and the objective
// is then formed from the sums as in DLDR.  The set-up (ax = |x|, lx = ln ax, the copy
// of g), element by element, runs in blocks on the same threads; the rest of the fit
// (the sum of the weights, the rescaled refits, the fit in logarithms) is the data
// set's own, on one thread.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>

#include "estimator/checked.hpp"
#include "estimator/drivers.hpp"
#include "estimator/ordered_pass.hpp"
#include "estimator/samples.hpp"
#include "estimator/threads.hpp"
#include "estimator/unweighted.hpp"
#include "estimator/weighted.hpp"
#include "numerics/psi.hpp"

namespace kolvar_estimator {
namespace {

#if KOLVAR_HAS_THREADS

struct Arrays {
    std::unique_ptr<double[]> ax, lx, wx;
};

// The working arrays of n samples x (and weights g, or none), set up in blocks on up
// to `threads` threads: the elements of the serial set-up.
Arrays set_up(const double* x, const double* g, int n, unsigned threads) {
    Arrays a{work_array(n), work_array(n), g ? work_array(n) : nullptr};
    const std::size_t size = static_cast<std::size_t>(n);
    for_each_task((size + pass_block - 1) / pass_block, threads, [&](std::size_t k) {
        const std::size_t b = k * pass_block, e = std::min(size, b + pass_block);
        set_up_magnitudes(x + b, static_cast<int>(e - b), a.ax.get() + b, a.lx.get() + b);
        if (g) std::copy(g + b, g + e, a.wx.get() + b);
    });
    return a;
}

// What a thread forms the terms of a block from, copied out of the caller's frame and
// the data set: the loop then reads nothing on a cache line that the caller's thread
// writes as it adds (its sums beside R on its stack), which would slow every thread.
struct Terms {
    double R;
    const double* ax;
    const double* lx;
    const double* wx;  // null: every weight 1
};

class ThreadedUnweighted : public Unweighted {
public:
    ThreadedUnweighted(const double* x, int n, unsigned threads)
        : ThreadedUnweighted(set_up(x, nullptr, n, threads), n, threads) {}

    // Unweighted::DLDR(), the objective formed from the same sums in the same order.
    Eval DLDR(double R) const {
        double S0 = 0, S1 = 0;
        passes_.run(
            N,
            [&](std::size_t b, std::size_t e, double* p, double* q) {
                const Terms t = terms(R, b);
                for (std::size_t i = 0; i < e - b; ++i) {
                    p[i] = std::pow(t.ax[i], t.R);
                    q[i] = p[i] * t.lx[i];
                }
            },
            [&](std::size_t b, std::size_t e, const double* p, const double* q) {
                double s0 = S0, s1 = S1;
                for (std::size_t i = 0; i < e - b; ++i) {
                    s0 = s0 + p[i];
                    s1 = s1 + q[i];
                }
                S0 = s0;
                S1 = s1;
            });
        return {objective(R, N, S0, S1), S0, S1};
    }

    double S0(double R) const {
        double sum = 0;
        passes_.run(
            N,
            [&](std::size_t b, std::size_t e, double* p, double*) {
                const Terms t = terms(R, b);
                for (std::size_t i = 0; i < e - b; ++i) p[i] = std::pow(t.ax[i], t.R);
            },
            [&](std::size_t b, std::size_t e, const double* p, const double*) {
                double s = sum;
                for (std::size_t i = 0; i < e - b; ++i) s = s + p[i];
                sum = s;
            });
        return sum;
    }

private:
    Terms terms(double R, std::size_t b) const { return {R, ax.get() + b, lx.get() + b, nullptr}; }

    ThreadedUnweighted(Arrays a, int n, unsigned threads)
        : Unweighted(n, std::move(a.ax), std::move(a.lx)),
          passes_(threads, static_cast<std::size_t>(n)) {}

    OrderedPass passes_;
};

class ThreadedWeighted : public Weighted {
public:
    ThreadedWeighted(const double* x, const double* g, int n, unsigned threads)
        : ThreadedWeighted(x, g, set_up(x, g, n, threads), n, threads) {}

    // Weighted::DLDR(), the objective formed from the same sums in the same order.
    Eval DLDR(double R) const {
        double S0 = 0, S1 = 0;
        passes_.run(
            N,
            [&](std::size_t b, std::size_t e, double* t, double* u) {
                const Terms d = terms(R, b);
                for (std::size_t i = 0; i < e - b; ++i) {
                    t[i] = std::pow(d.ax[i], d.R) * (d.wx ? d.wx[i] : 1.0);
                    u[i] = d.lx[i] * t[i];
                }
            },
            [&](std::size_t b, std::size_t e, const double* t, const double* u) {
                double s0 = S0, s1 = S1;
                for (std::size_t i = 0; i < e - b; ++i) {
                    s0 = t[i] + s0;
                    s1 = u[i] + s1;
                }
                S0 = s0;
                S1 = s1;
            });
        return {objective(R, W, S0, S1), S0, S1};
    }

    double S0(double R) const {
        double sum = 0;
        passes_.run(
            N,
            [&](std::size_t b, std::size_t e, double* t, double*) {
                const Terms d = terms(R, b);
                for (std::size_t i = 0; i < e - b; ++i)
                    t[i] = std::pow(d.ax[i], d.R) * (d.wx ? d.wx[i] : 1.0);
            },
            [&](std::size_t b, std::size_t e, const double* t, const double*) {
                double s = sum;
                for (std::size_t i = 0; i < e - b; ++i) s = t[i] + s;
                sum = s;
            });
        return sum;
    }

private:
    Terms terms(double R, std::size_t b) const {
        return {R, ax.get() + b, lx.get() + b, wx ? wx.get() + b : nullptr};
    }

    ThreadedWeighted(const double* x, const double* g, Arrays a, int n, unsigned threads)
        : Weighted(x, g, n, std::move(a.ax), std::move(a.lx), std::move(a.wx)),
          passes_(threads, static_cast<std::size_t>(n)) {
        if (g) sum_weights();
    }

    OrderedPass passes_;
};

bool threaded(int n, Threading t) { return t.threads > 1 && n >= t.from; }

#endif

}  // namespace

double threaded_kolvar(const double* x, int n, double tol, double* beta, Threading t,
                       PassCheck check) {
#if KOLVAR_HAS_THREADS
    if (threaded(n, t)) {
        Checked<ThreadedUnweighted> data(check, x, n, t.threads);
        return fit_in_range(data, tol, beta);
    }
#else
    (void)t;
#endif
    return checked_kolvar(x, n, tol, beta, check);
}

double threaded_wkolvar(const double* x, const double* g, int n, double tol, double* beta,
                        Threading t, PassCheck check) {
#if KOLVAR_HAS_THREADS
    if (threaded(n, t)) {
        Checked<ThreadedWeighted> data(check, x, g, n, t.threads);
        return fit_in_range(data, tol, beta);
    }
#else
    (void)t;
#endif
    return checked_wkolvar(x, g, n, tol, beta, check);
}

}  // namespace kolvar_estimator
