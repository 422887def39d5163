#pragma once
// Set-up shared by both data sets: magnitudes and their logarithms, and the power of
// two that brings an array's magnitudes to [1, 2).

#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>

namespace kolvar_estimator {

// A working array of n doubles (none for n <= 0); throws std::bad_alloc.
inline std::unique_ptr<double[]> work_array(int n) {
    return std::unique_ptr<double[]>(new double[n > 0 ? static_cast<std::size_t>(n) : 0]);
}

// lx = ln ax for a magnitude ax.  A zero sample gets lx = 0 instead of -Inf: lx is
// only ever multiplied by ax^R, which is then exactly 0, so the sample adds the limit
// of ax^R * ln ax as ax -> 0, which is 0, instead of 0 * -Inf = NaN.
inline double log_magnitude(double ax) { return ax == 0 ? 0.0 : std::log(ax); }

// ax_i = |x_i| and lx_i = ln ax_i.
inline void set_up_magnitudes(const double* x, int n, double* ax, double* lx) {
    for (int i = 0; i < n; ++i) {
        ax[i] = std::fabs(x[i]);
        lx[i] = log_magnitude(ax[i]);
    }
}

// The power s for which the largest |v_i| times 2^s lies in [1, 2); nothing when
// that power is 0, when every v_i is 0 or when one is not finite.
inline std::optional<int> normalising_power(const double* v, int n) {
    double largest = 0;
    for (int i = 0; i < n; ++i) {
        const double m = std::fabs(v[i]);
        if (!std::isfinite(m)) return std::nullopt;
        if (m > largest) largest = m;
    }
    if (largest == 0) return std::nullopt;
    const int e = std::ilogb(largest);  // largest = f * 2^e, f in [1, 2)
    if (e == 0) return std::nullopt;
    return -e;
}

// Brings the largest ax_i to [1, 2): ax_i = ax_i * 2^s (exact unless it falls below
// the normal range), lx_i anew, and returns s; nothing, and no change, when there is
// no such power (see normalising_power).
inline std::optional<int> normalise_magnitudes(int n, double* ax, double* lx) {
    const std::optional<int> s = normalising_power(ax, n);
    if (!s) return s;
    for (int i = 0; i < n; ++i) {
        ax[i] = std::ldexp(ax[i], *s);
        lx[i] = log_magnitude(ax[i]);
    }
    return s;
}

}  // namespace kolvar_estimator
