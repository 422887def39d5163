"""The package under test is the one installed into the virtual environment, its
compiled module was built with the IEEE flags of the other builds, and the examples
of its documentation hold."""

import doctest
import subprocess
import sys
from pathlib import Path

from conftest import required_path

import kolvar
import kolvar._core


def test_imported_from_the_environment():
    assert sys.prefix != sys.base_prefix, "not running in a virtual environment"
    for module in (kolvar, kolvar._core):
        assert Path(module.__file__).is_relative_to(sys.prefix), module.__file__


def test_compiled_with_ieee_flags():
    # Each unit's options are kept in .GCC.command.line (-frecord-gcc-switches);
    # units compiled alike share one entry.
    run = subprocess.run(["readelf", "-p", ".GCC.command.line", kolvar._core.__file__],
                         capture_output=True, text=True)
    assert run.returncode == 0, f"readelf (Debian package binutils): {run.stderr}"
    lines = [l for l in run.stdout.splitlines() if "GNU C++" in l]
    assert lines, run.stdout
    for line in lines:
        options = line.split()
        assert "-ffp-contract=off" in options and "-fno-fast-math" in options, line
        assert not {"-ffast-math", "-Ofast", "-ffp-contract=fast"} & set(options), line


def test_constants():
    assert kolvar.default_tolerance == 2.0**-52
    assert kolvar._core.max_samples == 2**31 - 1


def test_scipy_imported_only_for_the_distribution():
    child = ("import sys, kolvar; r = kolvar.fit([0.5, -1.0, 2.0, -0.25, 1.5]); "
             "assert 'scipy' not in sys.modules, 'scipy imported'; r.dist; "
             "assert 'scipy.stats' in sys.modules; print('ok')")
    run = subprocess.run([sys.executable, "-c", child], capture_output=True, text=True)
    assert run.returncode == 0 and run.stdout == "ok\n", run.stderr


def test_version():
    expected = required_path("KOLVAR_VERSION_FILE").read_text().strip()
    assert kolvar.__version__ == expected


def test_documented_examples():
    # The examples in the docstrings of the package and of everything it exports.
    finder, runner = doctest.DocTestFinder(), doctest.DocTestRunner()
    tests = finder.find(kolvar, "kolvar")
    for name in kolvar.__all__:
        tests += finder.find(getattr(kolvar, name), f"kolvar.{name}", globs={})
    examples = 0
    for test in tests:
        examples += len(test.examples)
        runner.run(test)
    results = runner.summarize(verbose=False)
    assert examples >= 8 and results.failed == 0, results
