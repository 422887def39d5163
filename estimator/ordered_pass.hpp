#pragma once
// Passes over n samples whose terms (the pow calls) are formed on several threads and
// added on the caller's thread in index order, so that every sum is the one of the
// serial loop bit for bit, whatever the thread count.  The samples go in blocks
// through a ring of 2 * threads slots: `threads` helpers claim blocks in turn and form
// block j into slot j mod slots; the caller adds the blocks in order as they are
// filled, and a slot is claimed again for block j + slots only once block j is added.
// So the later blocks are formed while block j is added, and the memory is the
// ring's (2 * threads * block * 2 doubles, 512 KiB a thread, 4 MiB at most), not a
// term per sample.
//
// The caller adds a block (two dependent chains of additions) in about an eighth of
// the time a helper forms one, so from about 8 threads on its adding sets the pace:
// more helpers gain nothing and take cores from it (every core of 15 measured 30 %
// slower than 8, bench/README.md), so a pass takes at most pass_threads.  It waits for the next block spinning for a while
// (a wake from sleep costs as much as adding a block) before it sleeps.  A helper
// sleeps at once when the ring is full: spinning, it would only take a core from the
// caller on a machine with more threads than cores.  Where no
// helper can be started the caller forms every block itself.
// Without threads in the C++ library (KOLVAR_HAS_THREADS 0, estimator/threads.hpp)
// there is no OrderedPass, and the threaded fits are the serial ones.

#include <cstddef>

#include "estimator/threads.hpp"

namespace kolvar_estimator {

// The most helpers of a pass, where the caller's adding sets the pace.
constexpr unsigned pass_threads = 8;

// The threads of a call of `threads` that a pass running beside leaves free: those
// beyond its helpers and its adding thread (0 where there are none).
constexpr unsigned beside_pass(unsigned threads) {
    return KOLVAR_HAS_THREADS && threads > pass_threads + 1 ? threads - (pass_threads + 1) : 0;
}

// main(), whose passes take up to `threads` threads, on the caller's thread, and side(t)
// beside it on the t threads those passes leave where there are any (Beside), else
// after it on all of them; what either throws reaches the caller once both have ended.
template <class Main, class Side>
void with_beside(unsigned threads, const Main& main, const Side& side) {
    if (const unsigned spare = beside_pass(threads)) {
        Beside beside([&] { side(spare); });
        main();
        beside.join();
    } else {
        main();
        side(threads);
    }
}

}  // namespace kolvar_estimator

#if KOLVAR_HAS_THREADS
#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kolvar_estimator {

// Samples of a block: some 160 us of pow, against the 10 to 100 us in which a thread
// waiting for a filled slot wakes on a loaded machine.
constexpr std::size_t pass_block = 16384;
class OrderedPass {
public:
    // Passes over n samples on up to `threads` helpers (no more than pass_threads, nor
    // than there are blocks).
    OrderedPass(unsigned threads, std::size_t n)
        : threads_(static_cast<unsigned>(std::max<std::size_t>(
              1, std::min<std::size_t>({threads, pass_threads, blocks(n)})))),
          slots_(2 * static_cast<std::size_t>(threads_)),
          ring_(new double[slots_ * 2 * pass_block]),
          ready_(new std::atomic<std::size_t>[slots_]) {}

    // fill(begin, end, p, q) writes the terms of samples begin .. end-1 into p[0 ..]
    // and, where the pass has two, q[0 ..]: on any thread, several at once, so it
    // may only read shared data.  add(begin, end, p, q) then adds them, on the
    // caller's thread, block after block in index order.
    template <class Fill, class Add>
    void run(std::size_t n, const Fill& fill, const Add& add) const {
        const std::size_t count = blocks(n);
        for (std::size_t s = 0; s < slots_; ++s) ready_[s] = count;  // no block
        std::atomic<std::size_t> next{0};   // the first block not yet claimed
        std::atomic<std::size_t> added{0};  // the blocks added so far
        // Who sleeps: set before a sleeper tests its condition under the lock, read
        // after the store that may meet it (all sequentially consistent), so that
        // either the sleeper sees the store or the other side wakes it.
        std::atomic<bool> caller_sleeps{false};
        std::atomic<unsigned> helpers_sleep{0};
        std::mutex lock;
        std::condition_variable filled, freed;

        const auto slot = [&](std::size_t j) { return ring_.get() + (j % slots_) * 2 * pass_block; };
        const auto end = [&](std::size_t j) { return std::min(n, (j + 1) * pass_block); };
        const auto is_filled = [&](std::size_t j) { return ready_[j % slots_].load() == j; };
        const auto is_free = [&](std::size_t j) { return j < added.load() + slots_; };
        // the caller's floating-point environment (rounding, flush to zero) on every
        // thread, whatever a new thread starts with: the terms of the serial loop
        std::fenv_t environment;
        std::fegetenv(&environment);
        const auto help = [&] {
            std::fesetenv(&environment);
            for (std::size_t j; (j = next++) < count;) {
                if (!is_free(j)) {
                    std::unique_lock<std::mutex> hold(lock);
                    ++helpers_sleep;
                    freed.wait(hold, [&] { return is_free(j); });
                    --helpers_sleep;
                }
                double* const p = slot(j);
                fill(j * pass_block, end(j), p, p + pass_block);
                ready_[j % slots_] = j;
                if (caller_sleeps) {
                    const std::lock_guard<std::mutex> hold(lock);
                    filled.notify_one();
                }
            }
        };

        // The sleeping helpers are woken for the slots freed every wake_every blocks
        // (each wake costs the caller a system call, and wakes every helper), and
        // whenever the caller waits: the block it waits for is always free.
        const std::size_t wake_every = std::max<std::size_t>(1, threads_ / 2);
        const auto wake = [&] {
            if (helpers_sleep) {
                const std::lock_guard<std::mutex> hold(lock);
                freed.notify_all();
            }
        };
        std::vector<std::thread> helpers;
        try {
            helpers.reserve(threads_);
            for (unsigned t = 0; t < threads_; ++t) helpers.emplace_back(help);
        } catch (...) {
            // no more threads to be had: the ones started do the work
        }
        for (std::size_t j = 0; j < count; ++j) {
            double* const p = slot(j);
            if (helpers.empty()) {
                fill(j * pass_block, end(j), p, p + pass_block);
            } else if (!is_filled(j)) {
                wake();  // the helper of block j may sleep for a slot freed unannounced
                await(is_filled, j);
                if (!is_filled(j)) {
                    std::unique_lock<std::mutex> hold(lock);
                    caller_sleeps = true;
                    filled.wait(hold, [&] { return is_filled(j); });
                    caller_sleeps = false;
                }
            }
            add(j * pass_block, end(j), p, p + pass_block);
            added = j + 1;
            if ((j + 1) % wake_every == 0) wake();
        }
        for (std::thread& t : helpers) t.join();
    }

private:
    // Spins until done(j) or for a few times the time in which a block is added,
    // whichever comes first.
    template <class Done>
    static void await(const Done& done, std::size_t j) {
        constexpr std::chrono::microseconds spin{50};
        const auto until = std::chrono::steady_clock::now() + spin;
        while (!done(j) && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    }

    static std::size_t blocks(std::size_t n) { return (n + pass_block - 1) / pass_block; }

    unsigned threads_;
    std::size_t slots_;
    std::unique_ptr<double[]> ring_;  // slot s: p at 2*s*pass_block, q after it
    std::unique_ptr<std::atomic<std::size_t>[]> ready_;  // the block each slot holds, or none
};

}  // namespace kolvar_estimator
#endif
