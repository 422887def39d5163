// Fuzz target for the entry point of the module kolvar, called as the test host calls
// a module: through the array model's call wrapper, with 0 to 4 results asked for
// and 0 to 4 arguments of every class, real or complex, full or sparse, of two or
// three dimensions of 0 to 6 (now and then one above INT_MAX, without data), and the
// error call ending the call by a host exception or by longjmp.
//
// The outcome expected is worked out from the generated arguments alone, by the
// gateways' rules (tests/support/gateway_rules.hpp).  A refused call must carry
// exactly that message and leave nothing behind; an accepted one must create
// exactly its result slots, with R and beta bit-for-bit those of the driver called
// directly on a copy of x, and R the cap 20 or in the searched range.  A NaN sample
// gives R = 20 and beta NaN, an infinite one R = 20 and beta +0.  x lives in an
// array of exactly its size, so AddressSanitizer reports any read past its end.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "estimator/drivers.hpp"
#include "gateways/mex.h"
#include "tests/fuzz/gateway_fuzz.hpp"

namespace {

using gateway_fuzz::Argument;
using gateway_fuzz::Call;
using gateway_fuzz::Expectation;
using gateway_fuzz::require;

enum { IN_X, IN_TOL };

void run(kolvar_fuzz::Bytes& in) {
    const Call c(in, IN_TOL);
    const Expectation e = gateway_fuzz::expected_outcome(kolvar_test::Module::kolvar, c);
    const test_host::CallOutcome out =
        test_host::call_module(mexFunction, c.nlhs, c.handles(), c.mode);
    gateway_fuzz::check_outcome(c, out, e);
    if (!e.message.empty()) return;

    const Argument& x = c.args[IN_X];
    const int n = static_cast<int>(x.numel());
    const double tol = c.args.size() >= 2 ? test_host::element(*c.args[IN_TOL].array, 0)
                                          : kolvar_estimator::default_tolerance;
    const std::vector<double> samples = gateway_fuzz::values_of(x, static_cast<std::size_t>(n));
    double beta = -1;
    const double R = kolvar(samples.data(), n, tol, &beta);
    gateway_fuzz::check_results(c, out, R, beta);

    bool any_nan = false, any_inf = false;
    for (double v : samples) {
        any_nan = any_nan || std::isnan(v);
        any_inf = any_inf || std::isinf(v);
    }
    if (any_nan) {
        require(R == gateway_fuzz::cap && std::isnan(beta), c,
                "a NaN sample does not give R = 20 and beta NaN");
    } else if (any_inf) {
        require(R == gateway_fuzz::cap && beta == 0 && !std::signbit(beta), c,
                "an infinite sample does not give R = 20 and beta +0");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kolvar_fuzz::Bytes in(data, size);
    run(in);
    return 0;
}
