// Fuzz target for the unweighted driver kolvar (driver_fuzz.hpp).

#include <cstddef>
#include <cstdint>

#include "estimator/drivers.hpp"
#include "tests/fuzz/driver_fuzz.hpp"

namespace {

double fit(const double* x, const double* /* no weights */, int n, double tol, double* beta) {
    return kolvar(x, n, tol, beta);
}

const kolvar_fuzz::Driver driver = {"kolvar", false, fit};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kolvar_fuzz::Bytes in(data, size);
    kolvar_fuzz::run_driver(driver, in);
    return 0;
}
