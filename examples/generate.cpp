// Writes the example data sets of this folder: n samples, one per line with six
// significant digits, of a normal (R = 2) or Laplace (R = 1) distribution.
//
//   g++ -std=c++17 -O2 examples/generate.cpp -o generate
//   ./generate normal 3000 1 > examples/normal.txt     N(0, 1): beta = 1/2
//   ./generate laplace 3000 2 > examples/laplace.txt   density exp(-|x|)/2: beta = 1
//
// The uniform variates come from std::mt19937_64, whose output the C++ standard
// fixes, turned into doubles by taking the top 53 bits; the normal ones by the
// Box-Muller transform, the Laplace ones by inverting the distribution function.
// Printing six digits keeps the files small and the same wherever the last bits
// of log, sqrt or cos differ.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

constexpr double two_pi = 6.283185307179586;

// A uniform variate in (0, 1]: the top 53 bits of the generator, plus one half-step.
double uniform(std::mt19937_64& rng) { return (static_cast<double>(rng() >> 11) + 1) * 0x1p-53; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 ||
        (std::strcmp(argv[1], "normal") != 0 && std::strcmp(argv[1], "laplace") != 0)) {
        std::fputs("usage: generate normal|laplace N SEED\n", stderr);
        return 2;
    }
    const bool normal = std::strcmp(argv[1], "normal") == 0;
    const long n = std::strtol(argv[2], nullptr, 10);
    std::mt19937_64 rng(std::strtoull(argv[3], nullptr, 10));
    for (long i = 0; i < n; ++i) {
        const double u = uniform(rng);
        const double v = uniform(rng);
        double x;
        if (normal) {
            x = std::sqrt(-2 * std::log(u)) * std::cos(two_pi * v);
        } else {  // |x| = -ln u is exponential with rate 1; v picks the sign
            x = v <= 0.5 ? std::log(u) : -std::log(u);
        }
        std::printf("%.6g\n", x);
    }
    return 0;
}
