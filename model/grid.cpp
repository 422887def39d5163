// The grid check of observations with a resolution: see grid.hpp.

#include "model/grid.hpp"

#include <cmath>
#include <cstdio>

#include "model/refusals.hpp"

namespace kolvar_model {

OffGrid grid_check(const Observations& obs) {
    OffGrid g;
    // Written as a negation so that a NaN delta also leaves here with count 0.
    if (!(obs.delta > 0)) return g;
    g.delta = obs.delta;
    constexpr double slack = 0x1p-20;  // of max(1, |q|): grid.hpp
    for (std::size_t i = 0; i < obs.n; ++i) {
        if (obs.freq && obs.freq[i] == 0) continue;
        const double q = obs.x[i] / obs.delta;
        // With delta = 2, x = 3 gives q = 1.5, which lies 0.5 from a whole number, far beyond 1.5
        // * 2^-20, so it is counted.
        if (std::fabs(q - std::nearbyint(q)) <= slack * std::fmax(1, std::fabs(q))) continue;
        if (g.count == 0) g.example = obs.x[i];
        ++g.count;
    }
    return g;
}

std::string off_grid_text(const OffGrid& g) {
    char text[512];
    // The format must take three doubles in this order, the count included; longer text is cut to
    // 511 characters.
    const int length = std::snprintf(text, sizeof text,
                                     warning_rows[static_cast<int>(Warning::off_grid)].format,
                                     g.count, g.delta, g.example);
    return length < 0 ? std::string() : std::string(text);
}

}  // namespace kolvar_model
