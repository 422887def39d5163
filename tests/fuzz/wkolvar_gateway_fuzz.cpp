// Fuzz target for the entry point of the module wkolvar, called as the test host
// calls a module: through the array model's call wrapper, with 0 to 4 results asked
// for and 0 to 4 arguments of every class, real or complex, full or sparse, of two
// or three dimensions of 0 to 6 (now and then one above INT_MAX, without data), and
// the error call ending the call by a host exception or by longjmp.
//
// The outcome expected is worked out from the generated arguments alone, by the
// gateways' rules (tests/support/gateway_rules.hpp).  A refused call must carry exactly
// that message and leave nothing behind; an accepted one must create exactly its
// result slots, with R and beta bit-for-bit those of the driver called directly on
// copies of x and of the first n weights (all 1 without g), and R the cap 20 or in
// the searched range.  A NaN sample or weight gives R = 20 and beta NaN, an infinite
// sample R = 20.  x and g live in arrays of exactly their size, so AddressSanitizer
// reports any read past their ends.
//
// A g without data that passes its tests would be read by the driver: such a call
// stands for one the model cannot hold, and is not made when it would be accepted.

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

enum { IN_X, IN_G, IN_TOL };

// The outcome the rules predict; the gateway takes the data pointer of a g that
// passed its checks.
Expectation expected_outcome(const Call& c) {
    Expectation e = gateway_fuzz::expected_outcome(kolvar_test::Module::wkolvar, c);
    if (c.args.size() > IN_G && e.outcome > kolvar_test::Outcome::g_short && !c.args[IN_G].backed)
        e.unbacked_reads = 1;
    return e;
}

void run(kolvar_fuzz::Bytes& in) {
    const Call c(in, IN_TOL);
    const Expectation e = expected_outcome(c);
    const bool accepted = e.message.empty();
    if (accepted && e.unbacked_reads > 0) return;  // the driver would read g's missing data
    const test_host::CallOutcome out =
        test_host::call_module(mexFunction, c.nlhs, c.handles(), c.mode);
    gateway_fuzz::check_outcome(c, out, e);
    if (!accepted) return;

    const Argument& x = c.args[IN_X];
    const int n = static_cast<int>(x.numel());
    const std::size_t count = static_cast<std::size_t>(n);
    const double tol = c.args.size() >= 3 ? test_host::element(*c.args[IN_TOL].array, 0)
                                          : kolvar_estimator::default_tolerance;
    const std::vector<double> samples = gateway_fuzz::values_of(x, count);
    const std::vector<double> weights = c.args.size() >= 2
                                            ? gateway_fuzz::values_of(c.args[IN_G], count)
                                            : std::vector<double>(count, 1.0);
    double beta = -1;
    const double R = wkolvar(samples.data(), weights.data(), n, tol, &beta);
    gateway_fuzz::check_results(c, out, R, beta);

    bool any_nan = false, any_inf = false;
    for (std::size_t i = 0; i < count; ++i) {
        any_nan = any_nan || std::isnan(samples[i]) || std::isnan(weights[i]);
        any_inf = any_inf || std::isinf(samples[i]);
    }
    if (any_nan) {
        require(R == gateway_fuzz::cap && std::isnan(beta), c,
                "a NaN sample or weight does not give R = 20 and beta NaN");
    } else if (any_inf) {
        require(R == gateway_fuzz::cap, c, "an infinite sample does not give R = 20");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kolvar_fuzz::Bytes in(data, size);
    run(in);
    return 0;
}
