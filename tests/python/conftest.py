"""Shared by the tests of the installed package kolvar: the command-line fitter
(KOLVAR_CLI), which runs the same drivers on the same doubles and is the source of
the expected numbers, and the example data (KOLVAR_EXAMPLES).  CTest sets both."""

import math
import os
import struct
import subprocess
from pathlib import Path

import numpy as np
import pytest


def required_path(variable):
    value = os.environ.get(variable)
    if not value or not Path(value).exists():
        pytest.fail(f"{variable} must name the {variable[7:].lower()} (set by CTest); got {value!r}")
    return Path(value)


@pytest.fixture(scope="session")
def examples():
    return required_path("KOLVAR_EXAMPLES")


@pytest.fixture(scope="session")
def cli_run(tmp_path_factory):
    """cli_run(x, g=None, tol=None, resolution=None, censored=None, alpha=None) ->
    {name: value} of the lines "name value" that the command-line fitter prints for
    the samples x (a file, or numbers written to one with %.17g, which reads back to
    the same doubles), the weights g and the censoring marks.  It prints the
    shortest text that reads back to each double, so float() of it is its result
    exactly."""
    cli = required_path("KOLVAR_CLI")
    folder = tmp_path_factory.mktemp("cli")

    def as_file(data, name):
        if isinstance(data, Path):
            return data
        path = folder / f"{name}{len(list(folder.iterdir()))}.txt"
        np.savetxt(path, np.asarray(data, dtype=np.float64).reshape(-1), fmt="%.17g")
        return path

    def run(x, g=None, tol=None, resolution=None, censored=None, alpha=None):
        command = [str(cli)]
        if tol is not None:
            command += ["-t", repr(float(tol))]
        if g is not None:
            command += ["-w", str(as_file(g, "g"))]
        if resolution is not None:
            command += ["--resolution", repr(float(resolution))]
        if censored is not None:
            command += ["--censored", str(as_file(censored, "c"))]
        if alpha is not None:
            command += ["--alpha", repr(float(alpha))]
        command.append(str(as_file(x, "x")))
        run = subprocess.run(command, capture_output=True, text=True)
        words = run.stdout.split()
        assert run.returncode == 0 and len(words) >= 4 and words[:3:2] == ["R", "beta"], (
            f"{command}: status {run.returncode}, output {run.stdout!r} {run.stderr!r}"
        )
        return {name: float(value) for name, value in zip(words[::2], words[1::2])}

    return run


@pytest.fixture(scope="session")
def cli_fit(cli_run):
    """cli_fit(x, g=None, tol=None) -> (R, beta) of the command-line fitter."""

    def fit(x, g=None, tol=None):
        printed = cli_run(x, g, tol)
        assert list(printed) == ["R", "beta"], printed
        return printed["R"], printed["beta"]

    return fit


def same_bits(a, b):
    """Equal as doubles bit for bit, any NaN equal to any NaN."""
    if math.isnan(a) or math.isnan(b):
        return math.isnan(a) and math.isnan(b)
    return struct.pack("<d", a) == struct.pack("<d", b)


def assert_same_fit(got, expected, label=""):
    assert isinstance(got, tuple) and len(got) == 2, f"{label}: {got!r} is not (R, beta)"
    assert all(type(v) is float for v in got), f"{label}: {got!r} are not floats"
    assert same_bits(got[0], expected[0]) and same_bits(got[1], expected[1]), (
        f"{label}: (R, beta) = ({got[0].hex()}, {got[1].hex()}), "
        f"expected ({expected[0].hex()}, {expected[1].hex()})"
    )
