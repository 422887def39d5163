#pragma once
// The floating-point arithmetic that every result assumes: IEEE double, rounded to
// nearest, subnormal numbers kept, no value-changing compiler mode.  Two parts:
//
// 1. The compiler's mode, checked where this header is included (the entry points;
//    every unit of a build is compiled with the same flags):
//      __FAST_MATH__, __FINITE_MATH_ONLY__, __ASSOCIATIVE_MATH__, __RECIPROCAL_MATH__,
//      __NO_SIGNED_ZEROS__ (GCC and Clang), __GCC_IEC_559 == 0 (GCC: IEEE 754 not
//      honoured), _M_FP_FAST (MSVC /fp:fast)   results differ: refused;
//      __FLT_EVAL_METHOD__ != 0    double arithmetic in x87 registers (-mfpmath=387):
//                                  double rounding of every operation, refused;
//      __NO_MATH_ERRNO__           sqrt inlined without errno: the same values, allowed;
//      contraction (-ffp-contract) shows in no macro: each build puts -ffp-contract=off
//                                  last, and a test looks for fused instructions in
//                                  the built modules.
//    crtfastmath.o, which -ffast-math at the link adds, shows in no macro either: each
//    build looks for its constructor set_fast_math in what it linked.
//
// 2. IeeeEnvironment: for the lifetime of a scope, the environment of the arithmetic,
//    whatever the calling process set (another library may have turned on flush-to-zero
//    or a directed rounding), and the caller's environment back at the end of the scope:
//      x86, x86-64  MXCSR (SSE) 0x1F80: round to nearest, no flush-to-zero, no
//                   denormals-are-zero, every exception masked (IEEE default results,
//                   never a trap), no flag raised; with GCC or Clang the x87 control word
//                   0x037F too (the same masks and rounding, 64-bit precision: the libm of
//                   some platforms computes in x87 registers).  Both registers, flags
//                   included, are restored as they were; x87 flags raised inside stay.
//      elsewhere    the C library's default environment FE_DFL_ENV (round to nearest, no
//                   traps; glibc's clears flush-to-zero on AArch64 too), the caller's
//                   whole environment restored with fesetenv.
//    Measured on x86-64 (GCC 12, -O2, bench/fp_environment_time): 12 to 13 ns a scope,
//    1.5 to 9 ns more on a kolvar() of 3 samples (about 1 us).  The compiler does not
//    model the environment, so the arithmetic a scope protects must be in calls into
//    other units (the drivers, the likelihood, the kernels), not inlined beside the
//    switch.

#include <cfloat>

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__) || \
    defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__) ||                     \
    defined(__NO_SIGNED_ZEROS__) || (defined(__GCC_IEC_559) && __GCC_IEC_559 == 0) ||    \
    defined(_M_FP_FAST)
#  error \
      "refusing to build with a value-changing floating-point mode (-ffast-math, -Ofast, -funsafe-math-optimizations, -ffinite-math-only, -fno-signed-zeros, -freciprocal-math, -fassociative-math): build with cmake/ieee.cmake's flags"
#endif
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#  error \
      "refusing to build with double arithmetic in x87 registers (-mfpmath=387, FLT_EVAL_METHOD != 0): it rounds every operation twice; build with SSE2 arithmetic (-mfpmath=sse)"
#endif

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#  define KOLVAR_FP_MXCSR 1
#  include <xmmintrin.h>
#  if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#    define KOLVAR_FP_X87 1
#  endif
#else
#  include <cfenv>
#endif

namespace kolvar_numerics {

class IeeeEnvironment {
public:
#if defined(KOLVAR_FP_MXCSR)
    IeeeEnvironment() noexcept : saved_mxcsr_(_mm_getcsr()) {
#  if defined(KOLVAR_FP_X87)
        __asm__ __volatile__("fnstcw %0" : "=m"(saved_x87_));
        __asm__ __volatile__("fldcw %0" : : "m"(x87_ieee) : "memory");
#  endif
        _mm_setcsr(mxcsr_ieee);
    }
    ~IeeeEnvironment() {
        _mm_setcsr(saved_mxcsr_);
#  if defined(KOLVAR_FP_X87)
        __asm__ __volatile__("fldcw %0" : : "m"(saved_x87_) : "memory");
#  endif
    }
#else
    IeeeEnvironment() noexcept {
        std::fegetenv(&saved_);
        std::fesetenv(FE_DFL_ENV);
    }
    ~IeeeEnvironment() { std::fesetenv(&saved_); }
#endif
    IeeeEnvironment(const IeeeEnvironment&) = delete;
    IeeeEnvironment& operator=(const IeeeEnvironment&) = delete;

private:
#if defined(KOLVAR_FP_MXCSR)
    // MXCSR: exception masks (bits 7-12) set; rounding (13-14) to nearest; flush-to-zero
    // (15), denormals-are-zero (6) and the flags (0-5) clear.
    static constexpr unsigned int mxcsr_ieee = 0x1F80;
    unsigned int saved_mxcsr_;
#  if defined(KOLVAR_FP_X87)
    // x87 control word: exception masks (bits 0-5) set, precision (8-9) 64 bits,
    // rounding (10-11) to nearest.
    static constexpr unsigned short x87_ieee = 0x037F;
    unsigned short saved_x87_;
#  endif
#else
    std::fenv_t saved_;
#endif
};

}  // namespace kolvar_numerics
