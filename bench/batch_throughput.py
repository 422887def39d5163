"""Fits per second of many data sets: 10^4 sets of 10^3 samples (Laplace, R = 1, a
fixed seed) fitted by kolvar.fit(x, axis=1) on 1 thread and on every core, by
kolvar.fit_many on every core, and by a Python loop of kolvar.fit for comparison.
Each row is the best of --repeat runs.  Run with the installed package, e.g.

    build/tests/python/venv/bin/python bench/batch_throughput.py [--sets N] [--size N]
"""

import argparse
import os
import time

import numpy as np

import kolvar


def best(repeat, call):
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        call()
        times.append(time.perf_counter() - t)
    return min(times)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--sets", type=int, default=10_000)
    p.add_argument("--size", type=int, default=1_000)
    p.add_argument("--repeat", type=int, default=3)
    a = p.parse_args()
    x = np.random.default_rng(1).laplace(size=(a.sets, a.size))
    rows = list(x)
    cores = os.cpu_count()
    runs = [
        ("loop of fit, 1 thread", lambda: [kolvar.fit(r) for r in rows]),
        ("fit(x, axis=1, threads=1)", lambda: kolvar.fit(x, axis=1, threads=1)),
        (f"fit(x, axis=1), every core ({cores})", lambda: kolvar.fit(x, axis=1)),
        (f"fit_many(rows), every core ({cores})", lambda: kolvar.fit_many(rows)),
    ]
    print(f"{a.sets} data sets of {a.size} samples; best of {a.repeat}")
    for name, call in runs:
        t = best(a.repeat, call)
        print(f"{name:<36} {t:8.3f} s  {a.sets / t:10.0f} fits/s")


if __name__ == "__main__":
    main()
