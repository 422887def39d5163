// Fuzz target for the unweighted driver kolvar: 1 to 64 samples of any kind (NaN,
// infinities, zeros, subnormals, moderate numbers) and any tolerance.  The estimate
// must be the cap 20 or lie in the searched range (0, 16.09984471304164]; a NaN
// sample gives R = 20 and beta NaN, an infinite one (without NaN) R = 20 and beta 0,
// and otherwise beta = N / (R * sum of |x|^R) is a number >= 0.
//
// Input layout (missing bytes read as zero): sample count, tolerance, then one tagged
// value per sample.  The samples are copied into an array of exactly n doubles, so
// that AddressSanitizer reports any read past its end.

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
    std::vector<double> x(static_cast<std::size_t>(n));
    bool any_nan = false, any_inf = false;
    for (double& v : x) {
        v = kolvar_fuzz::data_value(in);
        any_nan = any_nan || std::isnan(v);
        any_inf = any_inf || std::isinf(v);
    }

    double beta = -1;
    const double R = kolvar(x.data(), n, tol, &beta);

    require(R == cap || (R > 0 && R <= last_trial),
            "kolvar: R is neither 20 nor in (0, 16.09984471304164]", R, tol);
    if (any_nan) {
        require(R == cap, "kolvar: a NaN sample does not give R = 20", R, tol);
        require(std::isnan(beta), "kolvar: a NaN sample does not give beta NaN", beta, R);
    } else if (any_inf) {
        require(R == cap, "kolvar: an infinite sample does not give R = 20", R, tol);
        require(beta == 0 && !std::signbit(beta), "kolvar: an infinite sample does not give beta +0",
                beta, R);
    } else {
        require(beta >= 0, "kolvar: beta is negative or NaN without a NaN sample", beta, R);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kolvar_fuzz::Bytes in(data, size);
    run(in);
    return 0;
}
