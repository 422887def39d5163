"""kolvar against scipy.stats.gennorm.fit(x, floc=0) on the same seeded data, in one
run: the time of each fit (best of several runs per data set) and both results'
distance from the high-precision maximum-likelihood estimate.  Then what a Python
call adds to the C++ time on the same samples: of kolvar and wkolvar to the drivers',
of kolvar.fit (checks, conversions, the result object) to the fit with intervals.

The reference exponent R* is the root of the derivative of the profile negative
log-likelihood, with beta at its optimum beta(R) = N / (R * S0) for each R,

    D(R) = -N/R - N*psi(1/R)/R**2 + N*ln(beta(R))/R**2 + beta(R)*S1,
    S0 = sum |x_i|**R,   S1 = sum |x_i|**R * ln|x_i|,

evaluated with mpmath at 40 digits on the samples' exact values and solved by the
secant method started on either side of kolvar's estimate (the start only seeds the
search: the root is checked by a sign change of D across R* -+ 1e-30).
beta* = beta(R*).

Run with the Python that has the package installed (see the README):

    venv/bin/python bench/scipy_compare.py                       # about 15 minutes
    venv/bin/python bench/scipy_compare.py --sizes 1000 10000    # quicker

The call overhead needs build/bench/driver_time (built with the benchmarks);
--driver-time names another.  Numbers vary with the machine and its load; the time
ratio is scipy's time over kolvar's, each the best of --runs runs, as the median over
the data sets of a row.
"""

import argparse
import os
import platform
import subprocess
import sys
import tempfile
import time
import warnings
from pathlib import Path

import mpmath
import numpy as np
import scipy
from mpmath import mp, mpf
from scipy import stats

from kolvar import _core, fit, kolvar, wkolvar

SHAPES = (2.0, 1.0, 0.25)  # normal, Laplace, heavy-tailed data
SEED = 20240611


def sets_for(n):
    return 2 if n >= 10**6 else 3


def reference(x, start):
    """(R*, beta*) for the samples x at 40 digits; start is a nearby exponent."""
    mp.dps = 40
    N = len(x)
    logs = [mpmath.log(abs(mpf(float(v)))) for v in x if v != 0]  # a zero adds 0 to S0, S1

    def profile(R):
        powers = [mpmath.exp(R * l) for l in logs]
        S0 = mpmath.fsum(powers)
        S1 = mpmath.fsum(p * l for p, l in zip(powers, logs))
        return S0, S1, N / (R * S0)

    def D(R):
        S0, S1, beta = profile(R)
        return -N / R - N * mpmath.digamma(1 / R) / R**2 + N * mpmath.log(beta) / R**2 + beta * S1

    R0 = mpf(start)
    root = mpmath.findroot(D, (R0 * (1 - mpf(1e-9)), R0 * (1 + mpf(1e-9))), solver="secant",
                           tol=mpf(10) ** -60, verify=False, maxsteps=50)
    step = mpf(10) ** -30
    if not D(root - step) < 0 < D(root + step):
        raise RuntimeError(f"no sign change of D around the reference root {root}")
    return root, profile(root)[2]


def best_time(fit, x, runs):
    best = np.inf
    for _ in range(runs):
        start = time.perf_counter()
        result = fit(x)
        best = min(best, time.perf_counter() - start)
    return best, result


def scipy_fit(x):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        shape, _, scale = stats.gennorm.fit(x, floc=0)
    return shape, scale ** -shape


def distance(value, exact):
    return float(abs(mpf(value) - exact) / abs(exact))


def compare(sizes, runs):
    header = (f"{'shape':>5} {'n':>8} {'sets':>4} {'kolvar ms':>10} {'scipy ms':>9} "
              f"{'ratio':>6}   {'R: kolvar':>9} {'scipy':>8}   {'beta: kolvar':>12} {'scipy':>8}")
    print("Distance from the 40-digit estimate, |value - exact| / exact, largest over the sets")
    print(header)
    for shape in SHAPES:
        for n in sizes:
            rows = []
            for k in range(sets_for(n)):
                rng = np.random.default_rng([SEED, int(1000 * shape), n, k])
                x = stats.gennorm.rvs(shape, size=n, random_state=rng)
                tk, (Rk, bk) = best_time(kolvar, x, runs)
                ts, (Rs, bs) = best_time(scipy_fit, x, runs)
                R_ref, b_ref = reference(x, Rk)
                rows.append((tk, ts, distance(Rk, R_ref), distance(Rs, R_ref),
                             distance(bk, b_ref), distance(bs, b_ref)))
            tk, ts, *_ = np.median(rows, axis=0)
            ratio = np.median([r[1] / r[0] for r in rows])
            dRk, dRs, dbk, dbs = np.max(rows, axis=0)[2:]
            print(f"{shape:5.2f} {n:8d} {len(rows):4d} {1e3 * tk:10.3f} {1e3 * ts:9.2f} "
                  f"{ratio:6.1f}   {dRk:9.1e} {dRs:8.1e}   {dbk:12.1e} {dbs:8.1e}", flush=True)


def per_call(f, calls, rounds):
    best = np.inf
    for _ in range(rounds):
        start = time.perf_counter()
        for _ in range(calls):
            f()
        best = min(best, (time.perf_counter() - start) / calls)
    return best


def overhead(driver_time):
    """kolvar(x), wkolvar(x, g) and fit(x) from Python against the C++ core on the
    same samples."""
    print("\nWhat a Python call adds (best batch, microseconds per call)")
    if not driver_time.is_file():
        print(f"  {driver_time} not found: build the benchmarks, or give --driver-time")
        return
    print(f"{'n':>6} {'C++ kolvar':>11} {'kolvar(x)':>10} {'added':>6} {'_core.kolvar':>13} "
          f"{'C++ wkolvar':>12} {'wkolvar(x, g)':>14} {'added':>6} "
          f"{'C++ fit':>8} {'fit(x)':>8} {'added':>6} {'_core.fit':>10}")
    rng = np.random.default_rng(SEED)
    for n, calls in ((1, 20000), (10, 10000), (100, 2000)):
        x = rng.standard_normal(n)
        g = np.ones(n)
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            np.savetxt(f, x, fmt="%.17g")
        # Three turns of each, the best of each kept, so that both see similar load.
        best = {}
        try:
            for _ in range(3):
                out = subprocess.run([str(driver_time), f.name, str(calls), "20"], check=True,
                                     capture_output=True, text=True).stdout.split()
                times = dict(zip(out[::2], map(float, out[1::2])))
                times["py"] = per_call(lambda: kolvar(x), calls, 20)
                times["core"] = per_call(lambda: _core.kolvar(x, _core.default_tolerance), calls, 20)
                times["wpy"] = per_call(lambda: wkolvar(x, g), calls, 20)
                times["fpy"] = per_call(lambda: fit(x), calls, 20)
                times["fcore"] = per_call(lambda: _core.fit(x, x.shape, None, (), None, (), None, 0.05),
                                          calls, 20)
                best = {k: min(v, best.get(k, np.inf)) for k, v in times.items()}
        finally:
            os.unlink(f.name)
        us = {k: 1e6 * v for k, v in best.items()}
        print(f"{n:6d} {us['kolvar']:11.2f} {us['py']:10.2f} {us['py'] - us['kolvar']:6.2f} "
              f"{us['core']:13.2f} {us['wkolvar']:12.2f} {us['wpy']:14.2f} "
              f"{us['wpy'] - us['wkolvar']:6.2f} {us['fit']:8.2f} {us['fpy']:8.2f} "
              f"{us['fpy'] - us['fit']:6.2f} {us['fcore']:10.2f}")


def main():
    root = Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sizes", type=int, nargs="+", default=[10**3, 10**4, 10**5, 10**6])
    parser.add_argument("--runs", type=int, default=3, help="timed runs per fit and data set")
    parser.add_argument("--driver-time", type=Path, default=root / "build/bench/driver_time")
    args = parser.parse_args()
    print(f"Python {platform.python_version()}, numpy {np.__version__}, scipy {scipy.__version__}, "
          f"mpmath {mpmath.__version__} ({mpmath.libmp.BACKEND}), {os.cpu_count()} cores, "
          f"{platform.machine()}\n")
    compare(args.sizes, args.runs)
    overhead(args.driver_time)


if __name__ == "__main__":
    sys.exit(main())
