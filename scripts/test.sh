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
#
# Every test gives the same verdict on every run of one commit: the fuzz targets run
# a fixed number of inputs from a fixed seed over their committed corpus (a longer,
# randomised campaign is scripts/fuzz.sh).  A failing build or test does not stop
# the suite.  It ends with one summary: a line per pass (plain build, sanitizer
# build) with its counts, the failed tests of that pass below it, and the verdict;
# the exit status is non-zero iff something failed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

summary=()
failed=0

# run_pass NAME DIR CMAKE_OPTIONS...: configures DIR, builds it and runs its tests;
# adds the pass's lines to the summary.  ctest's own report (DIR/ctest.log) gives the
# counts and the names of the failed tests.
run_pass() {
  local name=$1 dir=$2
  shift 2
  if ! cmake -S . -B "$dir" "$@" || ! cmake --build "$dir" -j "$jobs"; then
    summary+=("$name: the build failed, no tests ran")
    failed=$((failed + 1))
    return
  fi
  local log=$dir/ctest.log
  # GoogleTest's TempDir() is /tmp/ unless TEST_TMPDIR is set: a folder of the pass's
  # own keeps its tests' files apart from those of another checkout or pass that runs
  # the same tests at the same time.
  local tmp=$PWD/$dir/test-tmp
  rm -rf "$tmp"
  mkdir -p "$tmp"
  (cd "$dir" && TEST_TMPDIR=$tmp ctest --output-on-failure -j "$jobs" --timeout 1200) 2>&1 |
    tee "$log" || true
  local counts
  counts=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests* failed out of \([0-9]*\)$/\1 \2/p' "$log")
  if [[ -z $counts ]]; then
    summary+=("$name: ctest gave no result (see $log)")
    failed=$((failed + 1))
    return
  fi
  local nfailed total
  read -r nfailed total <<< "$counts"
  summary+=("$name: $total tests, $((total - nfailed)) passed, $nfailed failed")
  # "The following tests FAILED:" and its lines "<tab> 12 - name (Failed)", ordered
  # by test number; a test that did not run is a failure too.
  local line
  while IFS= read -r line; do
    summary+=("  failed: $line")
  done < <(sed -n '/^The following tests FAILED:$/,/^$/{s/^[[:space:]]*[0-9]* - //p}' "$log")
  # Tests that ctest skipped or that are disabled: named, not counted as failures.
  while IFS= read -r line; do
    summary+=("  did not run: $line")
  done < <(sed -n '/^The following tests did not run:$/,/^$/{s/^[[:space:]]*[0-9]* - //p}' "$log")
  failed=$((failed + nfailed))
}

# Every part asked for explicitly: a missing tool stops the configuration instead of
# leaving its part out.  Warnings are errors.
run_pass "plain build (build)" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVAR_WERROR=ON \
  -DKOLVAR_OCTAVE=ON -DKOLVAR_WINDOWS=ON -DKOLVAR_BENCH=ON -DKOLVAR_FUZZ=ON -DKOLVAR_PYTHON=ON
run_pass "sanitizer build (build-sanitize)" build-sanitize -DCMAKE_BUILD_TYPE=Debug \
  -DKOLVAR_SANITIZE=ON -DKOLVAR_WERROR=ON -DKOLVAR_OCTAVE=ON -DKOLVAR_WINDOWS=OFF \
  -DKOLVAR_BENCH=OFF -DKOLVAR_FUZZ=OFF -DKOLVAR_PYTHON=OFF

echo
echo "==== scripts/test.sh summary ===="
printf '%s\n' "${summary[@]}"
if ((failed)); then
  echo "verdict: FAILED ($failed failures)"
  exit 1
fi
echo "verdict: passed"
