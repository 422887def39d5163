// The working memory of the drivers, counted by replacing the array forms of
// operator new and delete in this test program: at its peak a fit holds the data
// set's arrays, 2n doubles for kolvar and for wkolvar without weights (no array of
// ones stands in for them), 3n for wkolvar with weights, and it releases them all,
// also when it fits again at another scale.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#include "estimator/drivers.hpp"

namespace {

// Bytes held through operator new[] now, and the most held since the last reset.
std::size_t held = 0;
std::size_t peak = 0;

struct Header {
    std::size_t size;
    std::max_align_t align;  // keeps the array after the header aligned
};

}  // namespace

void* operator new[](std::size_t size) {
    void* p = std::malloc(sizeof(Header) + size);
    if (!p) throw std::bad_alloc();
    static_cast<Header*>(p)->size = size;
    held += size;
    if (held > peak) peak = held;
    return static_cast<char*>(p) + sizeof(Header);
}

void operator delete[](void* p) noexcept {
    if (!p) return;
    void* const block = static_cast<char*>(p) - sizeof(Header);
    held -= static_cast<Header*>(block)->size;
    std::free(block);
}

void operator delete[](void* p, std::size_t) noexcept { operator delete[](p); }

namespace {

constexpr int n = 1000;
constexpr double tol = 0x1p-52;

// Peak bytes held during fit(), which must release everything it took.
template <class F>
std::size_t peak_of(F fit) {
    const std::size_t before = held;
    peak = held;
    double beta = 0;
    fit(&beta);
    EXPECT_EQ(held, before) << "a working array was not released";
    return peak - before;
}

TEST(WorkingMemory, TwoOrThreeArraysOfNDoubles) {
    std::vector<double> x(n), g(n, 2.0), huge(n);
    for (int i = 0; i < n; ++i) {
        x[i] = (i % 17) - 8.5;
        huge[i] = x[i] * 1e300;  // fitted twice: at this scale, and brought to [1, 2)
    }
    const std::size_t array = n * sizeof(double);
    struct Case {
        const char* name;
        const double* x;
        const double* g;
        std::size_t arrays;
    };
    const Case cases[] = {
        {"kolvar", x.data(), nullptr, 2},
        {"kolvar, refitted", huge.data(), nullptr, 2},
        {"wkolvar without weights", x.data(), nullptr, 2},
        {"wkolvar without weights, refitted", huge.data(), nullptr, 2},
        {"wkolvar", x.data(), g.data(), 3},
        {"wkolvar, refitted", huge.data(), g.data(), 3},
    };
    for (const Case& c : cases) {
        const bool weighted = c.name[0] == 'w';
        const std::size_t bytes = peak_of([&](double* beta) {
            return weighted ? wkolvar(c.x, c.g, n, tol, beta) : kolvar(c.x, n, tol, beta);
        });
        EXPECT_EQ(bytes, c.arrays * array) << c.name;
    }
}

}  // namespace
