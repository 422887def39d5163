"""Ctrl-C ends a long fit: kolvar and wkolvar check for a pending signal between the
passes of a fit of 2^16 samples or more, so SIGINT sent during a fit of several seconds
raises KeyboardInterrupt within a second, and the process goes on with the same
results.  The fits that check have the bits of the command-line fitter's."""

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
x = np.random.default_rng(1).standard_normal(20_000_000)
args = (x, np.ones_like(x)) if function == "wkolvar" else (x,)
small = [0.3, -1.7, 2.2, -0.05, 1.1]
before = kolvar.kolvar(small)
print("fitting", flush=True)
try:
    getattr(kolvar, function)(*args, threads=2)
except KeyboardInterrupt:
    print("interrupted", time.monotonic(), flush=True)
    print("same" if kolvar.kolvar(small) == before else "changed", flush=True)
else:
    print("completed", time.monotonic(), flush=True)
"""


@pytest.mark.parametrize("function", ["kolvar", "wkolvar"])
def test_ctrl_c_ends_a_long_fit_within_a_second(function):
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
