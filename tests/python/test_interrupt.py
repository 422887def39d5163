"""Ctrl-C ends a long fit or draw: kolvar, wkolvar and fit check for a pending signal
between the passes of a fit of 2^16 observations or more, and kolvar.ggd's draws call numpy's
generator back (Python code, which runs the signal handlers) for every block, so
SIGINT sent during a call of several seconds raises KeyboardInterrupt within a second,
and the process goes on with the same results.  The fits that check have the bits of
the command-line fitter's."""

import signal
import subprocess
import sys
import time

import numpy as np
import pytest

import kolvar
from conftest import assert_same_fit

# The child fits 2*10^7 normal samples (about 25 passes of 0.2 s each, on 2 threads
# about half that) and reports the moment (CLOCK_MONOTONIC, shared by the processes)
# at which the fit ended.
CHILD = r"""
import sys, time
import numpy as np
import kolvar
function = sys.argv[1]
if function == "rvs":
    # 10^8 draws of 0.8 GB, some seconds of blocks of 65536
    call = lambda: kolvar.ggd(0.7, 1.0).rvs(size=100_000_000, random_state=1)
else:
    x = np.random.default_rng(1).standard_normal(20_000_000)
    args = (x, np.ones_like(x)) if function == "wkolvar" else (x,)
    # fit: the likelihood fit's plain path; kolvar and wkolvar on two threads, the passes'
    # parallel path
    kw = {"threads": 2} if function in ("kolvar", "wkolvar") else {}
    if function == "fit_loc":
        # the located fit: its sort of the samples, then the fits about each trial location
        function, kw = "fit", {"loc": "fit"}
    call = lambda: getattr(kolvar, function)(*args, **kw)
small = [0.3, -1.7, 2.2, -0.05, 1.1]
before = kolvar.kolvar(small)
print("fitting", flush=True)
try:
    call()
except KeyboardInterrupt:
    print("interrupted", time.monotonic(), flush=True)
    print("same" if kolvar.kolvar(small) == before else "changed", flush=True)
else:
    print("completed", time.monotonic(), flush=True)
"""


@pytest.mark.parametrize("function", ["kolvar", "wkolvar", "fit", "fit_loc", "rvs"])
def test_ctrl_c_ends_a_long_call_within_a_second(function):
    child = subprocess.Popen([sys.executable, "-c", CHILD, function], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "fitting\n", child.stderr.read()
        time.sleep(0.5)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=60)
    finally:
        child.kill()
    lines = out.split("\n")
    word, moment = lines[0].split()
    assert word == "interrupted", f"the fit ended before the signal: {out}{err}"
    assert float(moment) - sent < 1.0
    assert lines[1] == "same"


@pytest.mark.parametrize("weighted", [False, True], ids=["kolvar", "wkolvar"])
def test_checked_fits_have_the_bits_of_the_drivers(cli_fit, weighted):
    rng = np.random.default_rng(2)
    x = rng.standard_t(5, 1 << 17)
    g = rng.uniform(0.5, 2, x.size) if weighted else None
    got = kolvar.wkolvar(x, g) if weighted else kolvar.kolvar(x)
    assert_same_fit(got, cli_fit(x, g))
