/*
 * Checks that thread_count() settles on a request, the KOLVAR_THREADS variable or a fallback,
 * capped at max_threads, and that for_each_task() has run each index once by the time it returns.
 */
#include "estimator/threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

using kolvar_estimator::for_each_task;
using kolvar_estimator::max_threads;
using kolvar_estimator::thread_count;

// KOLVAR_THREADS set for the scope of a test, unset after it.
struct ThreadsVariable {
    explicit ThreadsVariable(const char* v) { setenv("KOLVAR_THREADS", v, 1); }
    ~ThreadsVariable() { unsetenv("KOLVAR_THREADS"); }
};

TEST(Threads, CountFromRequestThenVariableThenCores) {
    // The baseline for the rejected values below, so KOLVAR_THREADS must be unset when the test
    // starts.
    const unsigned cores = thread_count();
    EXPECT_GE(cores, 1u);
    {
        const ThreadsVariable v("3");
        EXPECT_EQ(thread_count(), 3u);
        EXPECT_EQ(thread_count(5), 5u);  // a request wins over the variable
    }
    // Not a whole number from 1 up: the variable does not count.
    for (const char* bad : {"0", "-2", "two", "3x", "", "1.5"}) {
        const ThreadsVariable v(bad);
        EXPECT_EQ(thread_count(), cores) << "KOLVAR_THREADS=" << bad;
    }
    // About 1e23, beyond 64-bit integers: a whole number too large to represent is capped, not
    // rejected like the values above.
    const ThreadsVariable huge("99999999999999999999999");
    EXPECT_EQ(thread_count(), max_threads);
    EXPECT_EQ(thread_count(max_threads + 7), max_threads);
}

TEST(Threads, EveryTaskOnceForAnyThreadCount) {
    for (unsigned threads : {1u, 2u, 3u, 8u, 64u}) {
        for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{1000}}) {
            // Atomic because tasks may run concurrently; 64 threads for 5 tasks also covers
            // threads left without work.
            std::vector<std::atomic<int>> done(n);
            for_each_task(n, threads, [&](std::size_t i) { ++done[i]; });
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_EQ(done[i], 1)
                    << "task " << i << " of " << n << ", " << threads << " threads";
        }
    }
}

TEST(Threads, ATasksExceptionReachesTheCaller) {
    for (unsigned threads : {1u, 4u}) {
        // An exception that leaves a std::thread's function ends the program, so with 4 threads it
        // must be carried over to the caller.
        EXPECT_THROW(for_each_task(100, threads,
                                   [](std::size_t i) {
                                       if (i == 37) throw std::runtime_error("task 37");
                                   }),
                     std::runtime_error);
    }
}

}  // namespace
