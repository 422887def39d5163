#pragma once
// The test hosts' pseudo-random numbers: integer work and exact scalings only, so
// that every host, whatever its C library, makes the same bits.
//
// One 64-bit stream (splitmix64) feeds both generators, as one stream feeds a real
// host's rand and randn: the values depend on the order of the calls.
//   uniform  (j + 1/2) 2^-53 for the top 53 bits j of one word: in (0, 1), never 0
//            or 1, exact.
//   normal   the sum of twelve uniforms (j_i + 1/2) 2^-48 (the top 48 bits of a word
//            each) less 6: mean 0, variance 1 - 2^-96, in (-6, 6).  The sum is
//            (2 S + 12) 2^-49 with S = sum j_i < 12 2^48, so that it and the
//            difference are exact integers times 2^-49.

#include <cstdint>

namespace test_host {

class Stream {
public:
    explicit Stream(std::uint64_t seed) : state_(seed) {}

    std::uint64_t word() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }

    double uniform() { return (static_cast<double>(word() >> 11) + 0.5) * 0x1p-53; }

    double normal() {
        std::int64_t twice_sum = 12;  // 2 S + 12
        for (int i = 0; i < 12; ++i) twice_sum += 2 * static_cast<std::int64_t>(word() >> 16);
        return static_cast<double>(twice_sum - (std::int64_t{6} << 49)) * 0x1p-49;
    }

private:
    std::uint64_t state_;
};

}  // namespace test_host
