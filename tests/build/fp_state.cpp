// A library that changes the floating-point state of the process that loads it, as
// another library of a host may (crtfastmath.o's flush-to-zero, a directed rounding):
//   kolvar_test_exchange_mxcsr(v)  sets MXCSR to v for the calling thread, returns the
//                                   value it had (the Python test calls it with ctypes);
//   KOLVAR_TEST_MXCSR=v             in the environment sets MXCSR to v when the library
//                                   is loaded (the command-line test preloads it).
// MXCSR: flush-to-zero 0x8000, denormals-are-zero 0x0040, rounding bits 0x6000
// (0x2000 down, 0x4000 up, 0x6000 toward zero), exception masks 0x1F80.

#include <xmmintrin.h>

#include <cstdlib>

extern "C" __attribute__((visibility("default"))) unsigned kolvar_test_exchange_mxcsr(
    unsigned value) {
    const unsigned old = _mm_getcsr();
    _mm_setcsr(value);
    return old;
}

namespace {

__attribute__((constructor)) void state_from_environment() {
    if (const char* value = std::getenv("KOLVAR_TEST_MXCSR"))
        _mm_setcsr(static_cast<unsigned>(std::strtoul(value, nullptr, 0)));
}

}  // namespace
