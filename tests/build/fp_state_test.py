"""kolvar's results do not depend on the floating-point state of the calling thread:
with flush-to-zero, denormals-are-zero or a directed rounding set by another library
(tests/build/fp_state.cpp, loaded with ctypes from KOLVAR_FP_STATE_LIB), every entry
point of the package gives the bits it gives in the default state, and the caller's
state is as it was after each call."""

import ctypes
import os

import numpy as np
import pytest

import kolvar

MASKS = 0x1F80  # MXCSR with every exception masked, round to nearest: the default
STATES = {
    "flush-to-zero": MASKS | 0x8000,
    "denormals-are-zero": MASKS | 0x0040,
    "downward": MASKS | 0x2000,
    "upward": MASKS | 0x4000,
    "toward zero, flush-to-zero and denormals-are-zero": MASKS | 0x6000 | 0x8040,
}

# Subnormal samples (of order 1e-309): flush-to-zero or denormals-are-zero would change
# every power of them; beside them samples of order 1.
SUBNORMAL = np.array([3e-310, -1e-309, 2e-308, -5e-309, 1e-310, 4e-309])
ORDINARY = np.array([0.3, -1.7, 0.02, -0.05, 1.1, 0.4, -6.5, 0.09, 3.1, -0.6, 0.2, -0.01])
WEIGHTS = np.array([1.0, 2.0, 0.5, 1.0, 3.0, 1.0, 2.0, 1.0, 0.25, 1.0, 1.5, 1.0])
ROUNDED = np.round(ORDINARY, 1)
CENSORED = np.abs(ORDINARY) > 3
PROBABILITIES = np.array([1e-300, 0.01, 0.3, 0.9])

CALLS = {
    "kolvar subnormal": lambda: kolvar.kolvar(SUBNORMAL),
    "kolvar": lambda: kolvar.kolvar(ORDINARY),
    "wkolvar subnormal": lambda: kolvar.wkolvar(SUBNORMAL, WEIGHTS[:6]),
    "wkolvar": lambda: kolvar.wkolvar(ORDINARY, WEIGHTS),
    "fit": lambda: kolvar.fit(ORDINARY, WEIGHTS),
    "fit rounded": lambda: kolvar.fit(ROUNDED, resolution=0.1),
    "fit censored": lambda: kolvar.fit(ORDINARY, censored=CENSORED),
    "nll": lambda: kolvar.nll((1.3, 0.8), ORDINARY, WEIGHTS),
    "ggd cdf subnormal": lambda: kolvar.ggd.cdf(SUBNORMAL, 0.3, 1.0),
    "ggd ppf": lambda: kolvar.ggd.ppf(PROBABILITIES, 1.3, 0.8),
    "ggd rvs": lambda: kolvar.ggd(0.7, 1.0).rvs(size=1000, random_state=1),
}


def bits(value):
    """The exact bits of a result: floats as hexadecimal text, recursively; of a
    FitResult the fields computed in C++ (its scale is Python's beta ** (-1 / R))."""
    if isinstance(value, kolvar.FitResult):
        return bits([value.R, value.beta, value.ci, value.cov, value.nll, value.status])
    if isinstance(value, (tuple, list, np.ndarray)):
        return tuple(bits(v) for v in value)
    if isinstance(value, str):
        return value
    return float(value).hex()


@pytest.fixture(scope="module")
def exchange():
    path = os.environ.get("KOLVAR_FP_STATE_LIB")
    if not path or not os.path.exists(path):
        pytest.fail(f"KOLVAR_FP_STATE_LIB must name the library fp_state (set by CTest); got {path!r}")
    function = ctypes.CDLL(path).kolvar_test_exchange_mxcsr
    function.restype = ctypes.c_uint
    function.argtypes = [ctypes.c_uint]
    return function


@pytest.fixture(scope="module")
def expected():
    return {name: bits(call()) for name, call in CALLS.items()}


def test_subnormal_fit_is_that_of_the_scaled_samples(expected):
    # R is scale-invariant: the subnormal samples are 2^-1070 times samples of order 1
    # up to their rounding, so a flushed power sum would show as a far-off R.
    R, _ = kolvar.kolvar(SUBNORMAL)
    R_scaled, _ = kolvar.kolvar(SUBNORMAL * 2.0**535 * 2.0**535)
    assert R == pytest.approx(R_scaled, rel=1e-9)


@pytest.mark.parametrize("state", STATES.values(), ids=STATES.keys())
def test_same_bits_in_any_state(exchange, expected, state):
    original = exchange(state)
    try:
        # The state is in force for the arithmetic of this thread.
        flushes = bool(state & 0x8040)
        assert (np.array([1e-310]) * 1.0 == 0)[0] == flushes
        got = {}
        for name, call in CALLS.items():
            got[name] = bits(call())
            # The control bits as set; the flags (0x3F) are raised by Python's own arithmetic.
            assert exchange(state) & ~0x3F == state, f"{name} left the caller's state changed"
    finally:
        exchange(original)
    assert {k: v for k, v in got.items() if v != expected[k]} == {}

