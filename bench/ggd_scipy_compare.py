"""The distribution functions of the package, kolvar.ggd in Python and the ggd*
functions in Octave, against scipy.stats.gennorm on the same data, in one run:
pdf, logpdf, cdf, sf, ppf, isf and rvs for R = 0.3, 0.7, 1, 1.3, 2, 5 and 20
(beta = 1.7, scipy's scale beta^(-1/R)), on scalars (n = 1: one number in, one
out, the cost of a call) and on arrays of 10^3 and 10^6 elements.

| row    | kolvar.ggd                        | Octave                    | scipy.stats.gennorm             |
|--------|-----------------------------------|---------------------------|---------------------------------|
| pdf    | ggd.pdf(x, R, beta)               | ggdpdf(x, R, b)           | gennorm.pdf(x, R, scale=s)      |
| logpdf | ggd.logpdf(x, R, beta)            | (none)                    | gennorm.logpdf(x, R, scale=s)   |
| cdf    | ggd.cdf(x, R, beta)               | ggdcdf(x, R, b)           | gennorm.cdf(x, R, scale=s)      |
| sf     | ggd.sf(x, R, beta)                | ggdcdf(x, R, b, 'upper')  | gennorm.sf(x, R, scale=s)       |
| ppf    | ggd.ppf(p, R, beta)               | ggdinv(p, R, b)           | gennorm.ppf(p, R, scale=s)      |
| isf    | ggd.isf(p, R, beta)               | -ggdinv(p, R, b)          | gennorm.isf(p, R, scale=s)      |
| rvs    | ggd.rvs(R, beta, size=n, random_state=rng) | ggdrnd(R, b, n, 1) | gennorm.rvs(R, scale=s, size=n, random_state=rng) |

Both Python sides take numpy's Generator (PCG64) for rvs; the scalar rvs is
size=None (ggdrnd(R, b) in Octave).  One octave-cli runs for the whole comparison,
driven over a pipe, and the Python sides run in this process.  The timings of a
cell alternate between the sides, round after round, so that all see the same
state of the machine; each side's time is the best over the rounds of the mean
call time of a round (Octave's tic/toc, Python's time.perf_counter: the pipe is
not timed).  With --core, the module ggdcore called directly on the same arrays
(the kernel's own cost) is timed beside Octave's functions.

    venv/bin/python bench/ggd_scipy_compare.py --modules build/octave
    venv/bin/python bench/ggd_scipy_compare.py --sides python --sizes 1 1000
    venv/bin/python bench/ggd_scipy_compare.py --modules build/octave --functions rvs --rounds 9

The Python side needs the installed package (the venv of the README's Python
section, or build/tests/python/venv); the Octave side --modules, the folder of the
built ggdcore module (build/octave after `cmake --build build --target
octave_ggdcore`).  The table goes to stdout, in Markdown; a ratio 'scipy/X' above 1
means X is faster than scipy.
"""

import argparse
import os
import platform
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np
import scipy
from scipy import stats

ROOT = Path(__file__).resolve().parent.parent
SHAPES = (0.3, 0.7, 1.0, 1.3, 2.0, 5.0, 20.0)
SIZES = (1, 10**3, 10**6)
BETA = 1.7
SEED = 20270101
END = "@@ggd_scipy_compare_end"
SIDES = ("python", "octave")
# Work of a round, in elements: some 0.2 s at 10^3 elements and for scalars.
ROUND_ELEMENTS = 2e5
MAX_CALLS = 1000


# name, Octave call (None: no such function), ggdcore call (None: no op); x is the
# sample array, p the probabilities, n their number, R and b the parameters (Octave
# names), rnd the size arguments of ggdrnd.
CALLS = (
    ("pdf", "ggdpdf(x, R, b)", "ggdcore(1, x, R, b)"),
    ("logpdf", None, None),
    ("cdf", "ggdcdf(x, R, b)", "ggdcore(2, x, R, b)"),
    ("sf", "ggdcdf(x, R, b, 'upper')", "ggdcore(3, x, R, b)"),
    ("ppf", "ggdinv(p, R, b)", "ggdcore(4, p, R, b)"),
    ("isf", "-ggdinv(p, R, b)", "-ggdcore(4, p, R, b)"),
    ("rvs", "ggdrnd(R, b, rnd{:})", "ggdcore(7, R, b, n, 1)"),
)


def python_calls(name, d, ggd):
    """The calls of method name on the data d without arguments: {side: call}, for
    scipy.stats.gennorm and, unless ggd is None, kolvar.ggd; each binds its
    arguments beforehand, so that the two pay the same for the loop."""
    R, s, rng, size = d.R, d.s, d.rng, d.size
    point = d.p if name in ("ppf", "isf") else d.x
    g = getattr(stats.gennorm, name)
    calls = {"scipy": (lambda: g(R, scale=s, size=size, random_state=rng)) if name == "rvs"
             else (lambda: g(point, R, scale=s))}
    if ggd is not None:
        f = getattr(ggd, name)
        calls["ggd"] = (lambda: f(R, BETA, size=size, random_state=rng)) if name == "rvs" \
            else (lambda: f(point, R, BETA))
    return calls


class Octave:
    """One octave-cli that runs commands sent over a pipe and answers with a line."""

    def __init__(self, modules):
        # the first folder named comes first on the path: the module before the
        # help-only ggdcore.m of matlab/
        paths = ["--path", str(modules), "--path", str(ROOT / "matlab")]
        self.proc = subprocess.Popen(["octave-cli", "--no-gui", "-q", *paths],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, bufsize=1)
        self.run("more off; randn('state', 1); rand('state', 1);")

    def run(self, command):
        """Runs command; returns what it printed, the error text when it failed."""
        self.proc.stdin.write(
            "try\n%s\ncatch err\ndisp(['error: ' err.message]);\nend\n"
            "disp('%s'); fflush(stdout);\n" % (command, END))
        lines = []
        for line in self.proc.stdout:
            if line.rstrip("\n") == END:
                break
            lines.append(line.rstrip("\n"))
        else:
            raise RuntimeError("octave-cli ended: " + "\n".join(lines))
        return lines

    def time(self, call, calls):
        """The mean time of one call of `call` over `calls` calls, in seconds."""
        out = self.run("t0 = tic; for k = 1:%d, y = %s; end; fprintf('%%.17g\\n', toc(t0) / %d);"
                       % (calls, call, calls))
        if len(out) != 1 or out[0].startswith("error"):
            raise RuntimeError("%s: %s" % (call, "\n".join(out)))
        return float(out[0])

    def close(self):
        self.proc.stdin.write("exit\n")
        self.proc.stdin.close()
        self.proc.wait()


class Data:
    """The arguments of one cell, in Python and (by a binary file) in Octave: n = 1
    stands for scalars (a float in, a float out; rvs without size)."""

    def __init__(self, n, R, rng, octave, folder):
        self.n, self.R, self.rng = n, R, rng
        self.s = BETA ** (-1 / R)
        self.x = stats.gennorm.rvs(R, scale=self.s, size=n, random_state=rng)
        self.p = rng.random(n)
        self.size = None if n == 1 else n
        if octave is not None:
            path = os.path.join(folder, "data.bin")
            np.concatenate([self.x, self.p]).astype("<f8").tofile(path)
            out = octave.run("f = fopen('%s', 'r'); v = fread(f, [%d 2], 'double', 0, 'ieee-le'); "
                             "fclose(f); x = v(:, 1); p = v(:, 2); n = %d; R = %r; b = %r; "
                             "rnd = %s;" % (path, n, n, R, BETA, "{}" if n == 1 else "{n, 1}"))
            if out:
                raise RuntimeError("loading the data: " + "\n".join(out))
        if n == 1:
            self.x, self.p = float(self.x[0]), float(self.p[0])


def python_time(f, calls):
    t0 = time.perf_counter()
    for _ in range(calls):
        f()
    return (time.perf_counter() - t0) / calls


def cell(octave, core, ggd, d, call, rounds):
    """Best times {side: seconds} of one function on one data set: 'scipy', and
    'ggd', 'octave', 'ggdcore' where they run."""
    name, oct_call, core_call = call
    calls = max(1, min(MAX_CALLS, int(ROUND_ELEMENTS // d.n)))
    # timer(k): the mean time of k calls
    timers = {side: (lambda k, f=f: python_time(f, k))
              for side, f in python_calls(name, d, ggd).items()}
    if octave is not None and oct_call is not None:
        timers["octave"] = lambda k: octave.time(oct_call, k)
        if core and core_call is not None:
            timers["ggdcore"] = lambda k: octave.time(core_call, k)
    for timer in timers.values():  # a first call of each, untimed: warm caches
        timer(1)
    best = dict.fromkeys(timers, np.inf)
    for _ in range(rounds):
        for side, timer in timers.items():
            best[side] = min(best[side], timer(calls))
    return best


def machine():
    """The processor's model, the cores, the load average."""
    model = platform.processor() or platform.machine()
    try:
        out = subprocess.run(["lscpu"], capture_output=True, text=True, check=True).stdout
        model = next(line.split(":", 1)[1].strip() for line in out.splitlines()
                     if line.startswith("Model name"))
    except (OSError, subprocess.CalledProcessError, StopIteration):
        pass
    return model, os.cpu_count()


def ratio(t_scipy, t):
    return "%.2f" % (t_scipy / t) if t else ""


def us(t):
    return "%.4g" % (t * 1e6) if t else ""


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--modules", help="folder of the built ggdcore module (the Octave side)")
    ap.add_argument("--sides", nargs="+", choices=SIDES, default=list(SIDES),
                    help="the implementations timed against scipy (both by default)")
    ap.add_argument("--sizes", type=int, nargs="+", default=list(SIZES),
                    help="elements of a call; 1 for scalars")
    ap.add_argument("--shapes", type=float, nargs="+", default=list(SHAPES))
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--functions", nargs="+", choices=[c[0] for c in CALLS],
                    default=[c[0] for c in CALLS], help="the rows to time (all by default)")
    ap.add_argument("--core", action="store_true", help="time ggdcore beside Octave's functions")
    args = ap.parse_args()
    if "octave" in args.sides and not args.modules:
        ap.error("the Octave side needs --modules (or --sides python)")
    ggd = None
    if "python" in args.sides:
        import kolvar  # a missing package is an error, not a skipped side

        ggd = kolvar.ggd
    calls = [c for c in CALLS if c[0] in args.functions]

    octave = Octave(Path(args.modules).resolve()) if "octave" in args.sides else None
    rng = np.random.default_rng(SEED)
    load_start = os.getloadavg()
    start = time.monotonic()
    rows = []
    with tempfile.TemporaryDirectory() as folder:
        for n in args.sizes:
            for R in args.shapes:
                d = Data(n, R, rng, octave, folder)
                for call in calls:
                    rows.append((call[0], n, R, cell(octave, args.core, ggd, d, call, args.rounds)))
    load_end = os.getloadavg()
    versions = ["scipy %s" % scipy.__version__, "numpy %s" % np.__version__,
                "Python %s" % platform.python_version()]
    if octave is not None:
        versions.insert(0, "Octave %s" % octave.run("disp(version())")[0])
        octave.close()
    if "python" in args.sides:
        versions.insert(0, "kolvar %s" % kolvar.__version__)

    model, cores = machine()
    print("%s; %s, %s cores; load average %.1f at the start, %.1f at the end; "
          "%d rounds, best mean call time of a round; %.0f s in all.\n"
          % (", ".join(versions), model, cores, load_start[0], load_end[0], args.rounds,
             time.monotonic() - start))
    sides = [s for s in ("ggd", "octave", "ggdcore")
             if any(s in t for *_, t in rows)]
    names = {"ggd": "kolvar.ggd", "octave": "Octave", "ggdcore": "ggdcore"}
    head = ["method", "n", "R", "scipy µs"]
    for s in sides:
        head += ["%s µs" % names[s], "scipy/%s" % names[s]]
    print("| " + " | ".join(head) + " |")
    print("|" + "|".join(["---"] + ["---:"] * (len(head) - 1)) + "|")
    slower = {s: [] for s in sides}
    for name, n, R, t in rows:
        cells = [name, "%d" % n, "%g" % R, us(t["scipy"])]
        for s in sides:
            cells += [us(t.get(s)), ratio(t["scipy"], t.get(s))]
            if s in t and t[s] > t["scipy"]:
                slower[s].append("%s n=%d R=%g (%.2f)" % (name, n, R, t["scipy"] / t[s]))
        print("| " + " | ".join(cells) + " |")
    print()
    for s in sides:
        count = sum(s in t for *_, t in rows)
        print("%s: %d of %d cells slower than scipy%s" % (
            names[s], len(slower[s]), count, ": " + ", ".join(slower[s]) if slower[s] else "."))
    return 0


if __name__ == "__main__":
    sys.exit(main())
