#pragma once
// Mathematical constants shared by the kernels, each the double nearest its value
// (hexadecimal, with the decimal beside it).

namespace kolvar_numerics {

constexpr double ln2 = 0x1.62e42fefa39efp-1;          // ln 2 = 0.6931471805599453
constexpr double half_ln_2pi = 0x1.d67f1c864beb5p-1;  // ln(2 pi)/2 = 0.9189385332046727
constexpr double inv_sqrt2 = 0x1.6a09e667f3bcdp-1;    // 1/sqrt(2) = 0.7071067811865476

}  // namespace kolvar_numerics
