#pragma once
// The data set and objective of the weighted maximum-likelihood fit of the
// exponential-power density, behind the driver wkolvar() of estimator/drivers.hpp:
// sample i carries the weight g_i, and the count N becomes W = sum of the weights.

#include <memory>
#include <optional>
#include <utility>

#include "estimator/fit.hpp"

namespace kolvar_estimator {

// Data set of one weighted fit: N, ax = |x|, lx = ln ax, wx = g, W = sum of wx.  Without
// g every weight is 1 and wx is not held: W = N, and each term ax^R stands for the
// product ax^R * 1, which is exact, so the bits are those of weights all 1.  x and g
// are kept for fit_in_logarithms(), which starts again from them.
class Weighted {
public:
    static constexpr bool weighted = true;

    Weighted(const double* x, const double* g, int n);

    // DLDR(R): in value, d(-L)/dR, the partial derivative with respect to R of the
    // weighted negative log-likelihood -L(R, beta) at beta = beta(R) = W / (R * S0),
    // which is the total derivative along beta(R) since d(-L)/dbeta = 0 there; in S0
    // and S1 the sums of ax^R * wx and of ax^R * wx * lx from the same pass.
    Eval DLDR(double R) const;
    // sum of ax^R * wx, in index order.
    double S0(double R) const;
    double count() const { return W; }

    // Brings the largest |wx| to [1, 2) by a power of two, W with them, and returns
    // true; false, and no change, when there is none (see normalising_power) or
    // every weight is 1.
    bool normalise_weights();
    // As Unweighted::normalise_samples().
    std::optional<int> normalise_samples();
    // The fit of LogWeighted on x and g as given, if it stays in range; nothing when
    // there are no weights (every weight 1 stays in range at the scale of
    // normalise_samples), or when a sample or weight is not finite, a weight is
    // negative, or no term ax * wx is positive.  The working arrays pass to the
    // LogWeighted data set: nothing else may be called afterwards.
    std::optional<Fit> fit_in_logarithms(double tol);

protected:  // the arrays, for the threaded passes of estimator/threaded.cpp
    // DLDR's value at R from the weight sum W and the sums S0 and S1 of its pass.
    static double objective(double R, double W, double S0, double S1);

    // The data set on arrays of n doubles (wx null without g) that the caller sets up
    // as the public constructor does, W with sum_weights() where there is g.
    Weighted(const double* x, const double* g, int n, std::unique_ptr<double[]> ax_,
             std::unique_ptr<double[]> lx_, std::unique_ptr<double[]> wx_)
        : N(n),
          ax(std::move(ax_)),
          lx(std::move(lx_)),
          wx(std::move(wx_)),
          W(N),
          given_x(x),
          given_g(g) {}

    double weight(int i) const { return wx ? wx[i] : 1.0; }
    void sum_weights();

    int N;
    std::unique_ptr<double[]> ax;
    std::unique_ptr<double[]> lx;
    std::unique_ptr<double[]> wx;  // null: every weight 1
    double W;
    const double* given_x;
    const double* given_g;  // null: every weight 1
};

// The weighted data set in logarithms, for samples and weights that together reach
// beyond the range of doubles at every scale (weights of 1e308 and 1e-162 on samples
// of 1e-162 and 1e281): each term |x|^R * g is held as exp(R * lx + lw - m(R)), with
// lx = ln |x|, lw = ln g and m(R) the largest exponent R * lx + lw of a term that is
// not 0.  The largest term is then 1, so the sums lie in [1, N] whatever the scale of
// the data.  The objective is Weighted's divided by W, of the same sign and root; S0
// and S1 are the sums times e^-m(R); count() is 1, and the rate of an exponent is
// rate().  Finite samples, finite weights >= 0 and at least one positive term.
class LogWeighted {
public:
    // The arrays lx and lw (n doubles each) are working space, set up from x and g.
    LogWeighted(const double* x, const double* g, int n, std::unique_ptr<double[]> lx,
                std::unique_ptr<double[]> lw);

    Eval DLDR(double R) const;
    double S0(double R) const { return sums(R).S0; }
    double count() const { return 1; }
    // beta(R) = W / (R * sum of ax^R * wx), formed in logarithms: 0 or Inf only where
    // it lies beyond the doubles.
    double rate(double R) const;

private:
    // The largest exponent m(R) in value, and the sums times e^-m(R).
    Eval sums(double R) const;
    // ln beta(R), from the sums of the same R.
    double log_rate(double R, const Eval& s) const;

    int N;
    std::unique_ptr<double[]> lx;  // ln |x|; 0 where the term is 0
    std::unique_ptr<double[]> lw;  // -Inf where the term is 0
    double lW;                     // ln W
};

}  // namespace kolvar_estimator
