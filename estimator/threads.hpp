#pragma once
// Threads for the callers that may start them (the ggdcore module, the command-line
// fitter, the Python package; never the kolvar and wkolvar modules, which run on the
// host's thread alone): how many a call takes, and a loop over tasks shared by them.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <utility>

// KOLVAR_HAS_THREADS is 0 where the C++ library has no threads (mingw-w64's win32
// thread model): there every call takes one thread, and for_each_task runs the tasks
// in turn on the caller's.
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
#define KOLVAR_HAS_THREADS 0
#else
#define KOLVAR_HAS_THREADS 1
#endif

#if KOLVAR_HAS_THREADS
#include <atomic>
#include <cfenv>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>
#endif

namespace kolvar_estimator {

// The largest thread count a call takes, whatever it is asked.
constexpr unsigned max_threads = 1024;

// The thread count of a call: requested where it is 1 or more, else the environment
// variable KOLVAR_THREADS where it holds a whole number from 1 up, else every core the
// system reports (1 where it reports none); at most max_threads.
inline unsigned thread_count(unsigned requested = 0) {
#if !KOLVAR_HAS_THREADS
    (void)requested;
    return 1;
#else
    unsigned n = requested;
    if (n == 0) {
        if (const char* s = std::getenv("KOLVAR_THREADS")) {
            // digits only (strtoul would take "-2" as a huge count); past max_threads
            // the count stays there
            unsigned long v = 0;
            const char* c = s;
            for (; *c >= '0' && *c <= '9'; ++c)
                v = std::min<unsigned long>(v * 10 + (*c - '0'), max_threads);
            if (c != s && *c == '\0' && v >= 1) n = static_cast<unsigned>(v);
        }
    }
    if (n == 0) {
        // read once: the system's count costs some microseconds a call (a file of /sys)
        static const unsigned cores = std::thread::hardware_concurrency();
        n = cores;
    }
    return std::clamp(n, 1u, max_threads);
#endif
}

// Calls task(i) for i = 0 .. n-1 on up to `threads` threads (the caller's among them),
// each task once, in no fixed order and in the caller's floating-point environment
// (rounding, flush to zero), whatever a new thread starts with; returns when all have
// returned.  The first
// exception a task throws is rethrown here after every thread has stopped (the tasks
// not yet begun are then skipped).  A task must write nothing that another reads.
template <class Task>
void for_each_task(std::size_t n, unsigned threads, Task task) {
#if !KOLVAR_HAS_THREADS
    (void)threads;
    for (std::size_t i = 0; i < n; ++i) task(i);
#else
    // threads 0 as 1: the caller's alone
    const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1u), n) - (n > 0 ? 1 : 0);
    if (helpers == 0) {
        for (std::size_t i = 0; i < n; ++i) task(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex error_lock;
    std::fenv_t environment;
    std::fegetenv(&environment);
    const auto work = [&]() noexcept {
        std::fesetenv(&environment);
        try {
            for (std::size_t i; !failed.load(std::memory_order_relaxed) && (i = next++) < n;)
                task(i);
        } catch (...) {
            const std::lock_guard<std::mutex> hold(error_lock);
            if (!error) error = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    try {
        for (std::size_t t = 0; t < helpers; ++t) pool.emplace_back(work);
    } catch (...) {
        // no more threads to be had: the ones started and this one do the rest
    }
    work();
    for (std::thread& t : pool) t.join();
    if (error) std::rethrow_exception(error);
#endif
}

// task() on a thread of its own while the caller goes on (on the caller's thread at
// once where no thread can be had, or the library has none), in the caller's
// floating-point environment; join() waits for it and rethrows what it threw, and the
// destructor waits for it.
class Beside {
public:
    template <class Task>
    explicit Beside(Task task) {
#if KOLVAR_HAS_THREADS
        std::fenv_t environment;
        std::fegetenv(&environment);
        try {
            thread_ = std::thread([this, task, environment] {
                std::fesetenv(&environment);
                run(task);
            });
            return;
        } catch (...) {
            // no thread to be had: the task runs here
        }
#endif
        run(task);
    }
    Beside(const Beside&) = delete;
    Beside& operator=(const Beside&) = delete;
    ~Beside() { wait(); }

    void join() {
        wait();
        if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    }

private:
    template <class Task>
    void run(const Task& task) noexcept {
        try {
            task();
        } catch (...) {
            error_ = std::current_exception();
        }
    }
    void wait() {
#if KOLVAR_HAS_THREADS
        if (thread_.joinable()) thread_.join();
#endif
    }
#if KOLVAR_HAS_THREADS
    std::thread thread_;
#endif
    std::exception_ptr error_;
};

}  // namespace kolvar_estimator
