// Fuzz target for the weighted driver wkolvar: 1 to 64 samples and weights of any
// kind (NaN, infinities, zeros, negatives, subnormals, moderate numbers) and any
// tolerance.  The estimate must be the cap 20 or lie in the searched range
// (0, 16.09984471304164]; a NaN sample or weight gives R = 20 and beta NaN, and an
// infinite sample gives R = 20.
//
// Input layout (missing bytes read as zero): sample count, tolerance, then a tagged
// sample and a tagged weight per index.  Samples and weights are copied into arrays
// of exactly n doubles, so that AddressSanitizer reports any read past their ends.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "estimator/drivers.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

using kolvar_fuzz::require;

using kolvar_fuzz::cap;
using kolvar_fuzz::last_trial;

void run(kolvar_fuzz::Bytes& in) {
    const int n = in.byte() % 64 + 1;
    const double tol = kolvar_fuzz::tolerance(in);
    std::vector<double> x(static_cast<std::size_t>(n)), g(static_cast<std::size_t>(n));
    bool any_nan = false, any_inf = false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = kolvar_fuzz::data_value(in);
        g[i] = kolvar_fuzz::data_value(in);
        any_nan = any_nan || std::isnan(x[i]) || std::isnan(g[i]);
        any_inf = any_inf || std::isinf(x[i]);
    }

    double beta = -1;
    const double R = wkolvar(x.data(), g.data(), n, tol, &beta);

    require(R == cap || (R > 0 && R <= last_trial),
            "wkolvar: R is neither 20 nor in (0, 16.09984471304164]", R, tol);
    if (any_nan) {
        require(R == cap, "wkolvar: a NaN sample or weight does not give R = 20", R, tol);
        require(std::isnan(beta), "wkolvar: a NaN sample or weight does not give beta NaN",
                beta, R);
    } else if (any_inf) {
        require(R == cap, "wkolvar: an infinite sample does not give R = 20", R, tol);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kolvar_fuzz::Bytes in(data, size);
    run(in);
    return 0;
}
