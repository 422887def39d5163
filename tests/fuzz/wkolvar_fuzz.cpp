// Fuzz target for the weighted driver wkolvar (driver_fuzz.hpp).

#include <cstddef>
#include <cstdint>

#include "estimator/drivers.hpp"
#include "tests/fuzz/driver_fuzz.hpp"

namespace {

const kolvar_fuzz::Driver driver = {"wkolvar", true, wkolvar};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kolvar_fuzz::Bytes in(data, size);
    kolvar_fuzz::run_driver(driver, in);
    return 0;
}
