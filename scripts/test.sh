#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds everything (Linux modules,
# Octave modules and package, Windows DLLs, fuzz targets, the Python package in a
# virtual environment) and runs every test; then builds again with AddressSanitizer
# and UndefinedBehaviorSanitizer and runs the tests that execute the sanitized code:
# unit and command-line tests, the test hosts and the argument matrix on the
# sanitized Linux modules, the Octave tests and the distribution functions on the
# sanitized Octave modules (octave-cli with the sanitizer runtimes preloaded).  The
# package, the demo and build_kolvar (which build plain modules of their own), the
# checks of the plain builds and the memory tests are left out of that build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

# Every part asked for explicitly: a missing tool stops the configuration instead of
# leaving its part out.  Warnings are errors.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVAR_WERROR=ON \
      -DKOLVAR_OCTAVE=ON -DKOLVAR_WINDOWS=ON -DKOLVAR_BENCH=ON -DKOLVAR_FUZZ=ON -DKOLVAR_PYTHON=ON
cmake --build build -j "$jobs"
# A failing test does not stop the suite: the sanitizer pass runs too, and the
# status says whether either pass failed.
status=0
(cd build && ctest --output-on-failure -j "$jobs" --timeout 1200) || status=1

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKOLVAR_SANITIZE=ON -DKOLVAR_WERROR=ON \
      -DKOLVAR_OCTAVE=ON -DKOLVAR_WINDOWS=OFF -DKOLVAR_BENCH=OFF -DKOLVAR_FUZZ=OFF \
      -DKOLVAR_PYTHON=OFF
cmake --build build-sanitize -j "$jobs"
(cd build-sanitize && ctest --output-on-failure -j "$jobs" --timeout 1200) || status=1
exit "$status"
