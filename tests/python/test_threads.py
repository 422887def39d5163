"""Fits release the GIL: other Python threads run while one fits, and fits in a
thread pool run side by side with the results of the same fits run one after
another.  One large fit runs its passes on `threads` threads with the bits of one
(kolvar, wkolvar and fit)."""

import functools
import os
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest
from conftest import assert_same_fit, same_bits

from kolvar import default_tolerance, fit, kolvar, wkolvar

N = 10**6
rng = np.random.default_rng(11)
SAMPLES = [rng.standard_normal(N) * (1 + k) for k in range(8)]
WEIGHTS = rng.uniform(0.5, 1.5, N)
# Eight fits on one thread each: four unweighted, four weighted.
JOBS = [(functools.partial(kolvar, threads=1), (x, default_tolerance)) for x in SAMPLES[:4]] + [
    (functools.partial(wkolvar, threads=1), (x, WEIGHTS, default_tolerance)) for x in SAMPLES[4:]
]


def cores():
    return len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()


CLIPPED = np.clip(SAMPLES[1], -3.0, 3.0)
# One call of each binding that fits: the drivers, and fit of exact and of censored
# values.
FITS = {
    "kolvar": lambda: kolvar(SAMPLES[0]),
    "wkolvar": lambda: wkolvar(SAMPLES[0], WEIGHTS),
    "fit": lambda: fit(SAMPLES[0]),
    "fit, censored": lambda: fit(CLIPPED, censored=np.abs(CLIPPED) == 3.0),
}


@pytest.mark.parametrize("label", FITS)
def test_other_threads_run_during_a_fit(label):
    # The main thread notes the time at every turn of a loop while another thread
    # fits: with the GIL held for the whole fit, one gap would span it.
    done = threading.Event()
    span = []
    failed = []

    def run():
        start = time.perf_counter()
        try:
            FITS[label]()
        except Exception as e:  # reported by the main thread
            failed.append(e)
        span.append(time.perf_counter() - start)
        done.set()

    worker = threading.Thread(target=run)
    ticks = [time.perf_counter()]
    worker.start()
    while not done.is_set():
        ticks.append(time.perf_counter())
    worker.join()
    assert not failed, f"{label}: {failed[0]!r}"
    longest = max(np.diff(ticks))
    assert longest < span[0] / 4, f"a fit of {span[0]:.3f} s held the main thread for {longest:.3f} s"


def run_serial():
    return [fit(*args) for fit, args in JOBS]


def run_pool(pool):
    return list(pool.map(lambda job: job[0](*job[1]), JOBS))


def timed(run, *args):
    start = time.perf_counter()
    results = run(*args)
    return time.perf_counter() - start, results


def test_thread_pool_runs_fits_side_by_side():
    # 3x with 8 fits on 4 or more cores; below that, three quarters of one fit per
    # core (1.5x on two cores; on one core the pool only must not be much slower).
    # The machine may be busy: the best of three pool runs against a serial run,
    # and up to three rounds.
    required = 3.0 if cores() >= 4 else 0.75 * cores()
    with ThreadPoolExecutor(max_workers=len(JOBS)) as pool:
        for _ in range(3):
            serial_time, serial = timed(run_serial)
            pool_time = np.inf
            for _ in range(3):
                t, pooled = timed(run_pool, pool)
                for label, a, b in zip(range(len(JOBS)), pooled, serial):
                    assert_same_fit(a, b, f"fit {label} in the pool")
                pool_time = min(pool_time, t)
            if serial_time / pool_time >= required:
                break
    assert serial_time / pool_time >= required, (
        f"{len(JOBS)} fits of {N} samples on {cores()} cores: serial {serial_time:.2f} s, "
        f"pool {pool_time:.2f} s, {serial_time / pool_time:.2f}x (required {required}x)"
    )


def test_threaded_passes_have_the_bits_of_one_thread():
    # 300001 samples: 19 blocks of the threaded passes, the last one short.
    x = SAMPLES[2][:300_001]
    g = WEIGHTS[:300_001]
    for label, run in [("kolvar", lambda t: kolvar(x, threads=t)),
                       ("wkolvar", lambda t: wkolvar(x, g, threads=t)),
                       ("wkolvar without g", lambda t: wkolvar(x, threads=t))]:
        one = run(1)
        for threads in [2, 3, 8, cores(), None, 10**12]:
            assert_same_fit(run(threads), one, f"{label}, threads={threads}")
    # fit: its root, nll, covariance, bounds and status (whose check of the root against
    # the profile runs on the threads too)
    def numbers(r):
        return [r.R, r.beta, r.nll, *r.cov.ravel(), *r.ci.ravel()]

    one = fit(x, threads=1)
    for threads in [2, 3, 8, cores(), None, 10**12]:
        r = fit(x, threads=threads)
        assert r.status == one.status and all(
            same_bits(a, b) for a, b in zip(numbers(r), numbers(one))), f"fit, threads={threads}"


@pytest.mark.parametrize("threads, error", [(0, ValueError), (-2, ValueError), (2.0, TypeError),
                                            (True, TypeError), ("4", TypeError)])
def test_threads_refused(threads, error):
    for call in (lambda: kolvar([1.0, 2.0], threads=threads),
                 lambda: wkolvar([1.0, 2.0], threads=threads),
                 lambda: fit([1.0, 2.0], threads=threads)):
        with pytest.raises(error, match="threads"):
            call()
