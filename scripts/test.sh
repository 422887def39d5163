#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds everything (Linux modules,
# Octave modules, Windows DLLs, fuzz targets), runs every test, then builds and runs
# the unit, host and Octave tests again with the code under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

# Every part asked for explicitly: a missing tool stops the configuration instead of
# leaving its part out.  Warnings are errors.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVAR_WERROR=ON \
      -DKOLVAR_OCTAVE=ON -DKOLVAR_WINDOWS=ON -DKOLVAR_BENCH=ON -DKOLVAR_FUZZ=ON
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs" --timeout 1200)

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKOLVAR_SANITIZE=ON -DKOLVAR_WERROR=ON \
      -DKOLVAR_OCTAVE=ON -DKOLVAR_WINDOWS=OFF -DKOLVAR_BENCH=OFF -DKOLVAR_FUZZ=OFF
cmake --build build-sanitize -j "$jobs"
(cd build-sanitize && ctest --output-on-failure -j "$jobs" --timeout 1200)
