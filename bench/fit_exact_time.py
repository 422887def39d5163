"""kolvar.fit(x) of exact samples against kolvar.kolvar(x): time and peak memory.
Standard normal samples from a fixed seed, n of them; each call is run --repeat times,
the two calls taking turns, on every core and on one thread, and timed by the best and
the median of its runs; the peak resident memory of each call is that of a process of
its own, which makes the samples and calls it once.  Run with the installed package,
e.g.

    build/tests/python/venv/bin/python bench/fit_exact_time.py [--sizes 1e7 3e7]
"""

import argparse
import os
import subprocess
import sys
import time

import numpy as np

import kolvar


def samples(n):
    return np.random.default_rng(7).standard_normal(n)


def call(which, x, threads=None):
    kw = {} if threads is None else {"threads": threads}
    return kolvar.kolvar(x, **kw) if which == "kolvar" else kolvar.fit(x, **kw)


def peak_kb(which, n):
    """Peak resident memory (KB) of a process that makes the samples and calls once:
    its VmHWM (getrusage's ru_maxrss would count the parent's memory at the fork)."""
    code = (
        "import sys; sys.path.insert(0, %r); import fit_exact_time as b; "
        "b.call(%r, b.samples(%d)); "
        "print(open('/proc/self/status').read().split('VmHWM:')[1].split()[0])"
    ) % (os.path.dirname(os.path.abspath(__file__)), which, n)
    out = subprocess.run([sys.executable, "-c", code], check=True, capture_output=True, text=True)
    return int(out.stdout.split()[-1])


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--sizes", type=float, nargs="+", default=[1e7, 3e7])
    p.add_argument("--repeat", type=int, default=5)
    a = p.parse_args()
    print(f"kolvar {kolvar.__version__}, {os.cpu_count()} cores, "
          f"load average {os.getloadavg()[0]:.1f}; best of {a.repeat}")
    print(f"{'n':>10} {'threads':>8} {'kolvar s':>9} {'fit s':>8} {'ratio':>6}"
          f" {'median':>7} {'kolvar KB':>10} {'fit KB':>10} {'ratio':>6}")
    for size in a.sizes:
        n = int(size)
        x = samples(n)
        k, f = call("kolvar", x), call("fit", x)
        assert f.R == k[0], "fit(x) is not kolvar(x)'s root"
        memory = {which: peak_kb(which, n) for which in ("kolvar", "fit")}
        for threads in (None, 1):
            times = {"kolvar": [], "fit": []}
            for _ in range(a.repeat):
                for which in times:
                    t = time.perf_counter()
                    call(which, x, threads)
                    times[which].append(time.perf_counter() - t)
            best = {w: min(t) for w, t in times.items()}
            median = {w: float(np.median(t)) for w, t in times.items()}
            label = "all" if threads is None else str(threads)
            mem = (f" {memory['kolvar']:>10} {memory['fit']:>10}"
                   f" {memory['fit'] / memory['kolvar']:>6.3f}") if threads is None else ""
            print(f"{n:>10} {label:>8} {best['kolvar']:>9.3f} {best['fit']:>8.3f}"
                  f" {best['fit'] / best['kolvar']:>6.2f} {median['fit'] / median['kolvar']:>7.2f}"
                  f"{mem}")
    print(f"load average {os.getloadavg()[0]:.1f} at the end")


if __name__ == "__main__":
    main()
