"""The Octave distribution functions against scipy.stats.gennorm on the same data, in
one run: ggdpdf, ggdcdf, ggdcdf(..., 'upper'), ggdinv and ggdrnd against gennorm's
pdf, cdf, sf, ppf and rvs, at 10^3 and 10^6 elements for R = 0.5, 1.3, 2 and 8
(beta = 1.7, scipy's scale beta^(-1/R)), with the module's own cost beside them:
ggdcore called directly on the same arrays (for ggdrnd, op 7, the whole draw, which
includes the calls of Octave's randn and rand that the module makes).

One octave-cli runs for the whole comparison, driven over a pipe.  The timings of
a cell alternate between Octave and scipy, round after round, so that both see the
same state of the machine; each side's time is the best over the rounds of the
mean call time of a round.  Octave times its calls with tic/toc, Python with
time.perf_counter: neither includes the pipe.

    /usr/bin/python3 bench/ggd_scipy_compare.py --modules build/octave
    /usr/bin/python3 bench/ggd_scipy_compare.py --modules build/octave --sizes 1000 --rounds 3
    /usr/bin/python3 bench/ggd_scipy_compare.py --modules build/octave --functions ggdrnd

--modules names the folder of the built ggdcore module (build/octave after
`cmake --build build --target octave_ggdcore`).  The table goes to stdout, in
Markdown; 'scipy/Octave' above 1 means Octave is faster, 'Octave/ggdcore' is the
cost of the .m function over the module's.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np
from scipy import stats

ROOT = Path(__file__).resolve().parent.parent
SHAPES = (0.5, 1.3, 2.0, 8.0)
BETA = 1.7
SEED = 20261224
END = "@@ggd_scipy_compare_end"

# name, Octave call, ggdcore call (None: no op), scipy call; x is the sample array,
# p the probabilities, n their number, R and b the parameters (Octave names).
CALLS = (
    ("ggdpdf", "ggdpdf(x, R, b)", "ggdcore(1, x, R, b)", lambda d: stats.gennorm.pdf(d.x, d.R, scale=d.s)),
    ("ggdcdf", "ggdcdf(x, R, b)", "ggdcore(2, x, R, b)", lambda d: stats.gennorm.cdf(d.x, d.R, scale=d.s)),
    ("ggdcdf upper", "ggdcdf(x, R, b, 'upper')", "ggdcore(3, x, R, b)",
     lambda d: stats.gennorm.sf(d.x, d.R, scale=d.s)),
    ("ggdinv", "ggdinv(p, R, b)", "ggdcore(4, p, R, b)", lambda d: stats.gennorm.ppf(d.p, d.R, scale=d.s)),
    ("ggdrnd", "ggdrnd(R, b, n, 1)", "ggdcore(7, R, b, n, 1)",
     lambda d: stats.gennorm.rvs(d.R, scale=d.s, size=d.n, random_state=d.rng)),
)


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
    """The arrays of one cell, in Python and (by a binary file) in Octave."""

    def __init__(self, n, R, rng, octave, folder):
        self.n, self.R, self.rng = n, R, rng
        self.s = BETA ** (-1 / R)
        self.x = stats.gennorm.rvs(R, scale=self.s, size=n, random_state=rng)
        self.p = rng.random(n)
        path = os.path.join(folder, "data.bin")
        np.concatenate([self.x, self.p]).astype("<f8").tofile(path)
        out = octave.run("f = fopen('%s', 'r'); v = fread(f, [%d 2], 'double', 0, 'ieee-le'); "
                         "fclose(f); x = v(:, 1); p = v(:, 2); n = %d; R = %r; b = %r;"
                         % (path, n, n, R, BETA))
        if out:
            raise RuntimeError("loading the data: " + "\n".join(out))


def python_time(f, d, calls):
    t0 = time.perf_counter()
    for _ in range(calls):
        f(d)
    return (time.perf_counter() - t0) / calls


def cell(octave, d, call, rounds):
    """Best times (Octave, scipy, ggdcore or None) of one function on one data set."""
    name, oct_call, core_call, py_call = call
    calls = max(1, min(1000, int(2e5 // d.n)))  # about 0.2 s of work a round at 10^3
    py_call(d)
    octave.time(oct_call, 1)
    best = [np.inf, np.inf, np.inf]
    for _ in range(rounds):
        best[0] = min(best[0], octave.time(oct_call, calls))
        best[1] = min(best[1], python_time(py_call, d, calls))
        if core_call is not None:
            best[2] = min(best[2], octave.time(core_call, calls))
    return best[0], best[1], best[2] if core_call is not None else None


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--modules", required=True, help="folder of the built ggdcore module")
    ap.add_argument("--sizes", type=int, nargs="+", default=[10**3, 10**6])
    ap.add_argument("--shapes", type=float, nargs="+", default=list(SHAPES))
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--functions", nargs="+", choices=[c[0] for c in CALLS],
                    default=[c[0] for c in CALLS], help="the rows to time (all by default)")
    args = ap.parse_args()

    octave = Octave(Path(args.modules).resolve())
    rng = np.random.default_rng(SEED)
    rows = []
    with tempfile.TemporaryDirectory() as folder:
        for n in args.sizes:
            for R in args.shapes:
                d = Data(n, R, rng, octave, folder)
                for call in (c for c in CALLS if c[0] in args.functions):
                    rows.append((call[0], n, R) + cell(octave, d, call, args.rounds))
    version = octave.run("disp(version())")[0]
    octave.close()

    print("Octave %s, scipy %s, numpy %s; %d rounds, best mean call time of a round.\n"
          % (version, stats.__name__ and __import__("scipy").__version__, np.__version__,
             args.rounds))
    print("| function | n | R | Octave ms | scipy ms | scipy/Octave | ggdcore ms | Octave/ggdcore |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    slower = 0
    for name, n, R, t_oct, t_py, t_core in rows:
        core = ("%.4g" % (t_core * 1e3), "%.2f" % (t_oct / t_core)) if t_core else ("", "")
        print("| %s | %d | %g | %.4g | %.4g | %.2f | %s | %s |"
              % (name, n, R, t_oct * 1e3, t_py * 1e3, t_py / t_oct, *core))
        slower += t_py < t_oct
    print("\n%d of %d cells slower than scipy." % (slower, len(rows)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
