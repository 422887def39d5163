#!/usr/bin/env bash
# A fuzzing campaign: every libFuzzer target of tests/fuzz (or those named) runs for
# SECONDS seconds (default 600) from a random seed, on a fresh copy of its committed
# corpus tests/fuzz/corpus/<target>, all at once, with the sanitizers of the test
# suite's fuzz targets.
#   scripts/fuzz.sh [SECONDS] [TARGET...]      e.g. scripts/fuzz.sh 3600 wkolvar
# The targets are built in build-fuzz/ (the test suite's build/ is left alone).  Each
# run prints its seed and statistics; the script exits non-zero iff a run found
# something.
#
# A finding (crash-*, leak-*, timeout-*, oom-*) is copied into the committed corpus
# beside the seeds and its bytes are printed.  From then on the fixed runs of the
# test suite (scripts/test.sh: KOLVAR_FUZZ_RUNS inputs from the seed KOLVAR_FUZZ_SEED,
# which replay every corpus input first) fail on it until the fault is mended.  So:
# reproduce it with build-fuzz/tests/fuzz/targets/fuzz_<target> FILE, mend the fault,
# write a test of it where the fault lives (tests/estimator, tests/ggdcore, ...), give
# the corpus file a name that says what it holds, and commit the three together.
# Inputs that only add coverage stay in the campaign's work folders
# (build-fuzz/tests/fuzz/work/<target>/corpus); the committed corpus is not grown by
# them.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]  (SECONDS a whole number > 0)" >&2
  exit 2
fi
shift $(($# > 0 ? 1 : 0))
filter=()
if (($#)); then
  filter=(-R "^fuzz\\.($(IFS='|'; echo "$*"))\$")
fi

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVAR_WERROR=ON \
      -DKOLVAR_FUZZ=ON -DKOLVAR_OCTAVE=OFF -DKOLVAR_WINDOWS=OFF -DKOLVAR_BENCH=OFF \
      -DKOLVAR_PYTHON=OFF -DKOLVAR_FUZZ_CAMPAIGN_SECONDS="$seconds" > /dev/null
cmake --build build-fuzz -j "$(nproc)" --target kolvar_fuzz_targets
cd build-fuzz
if (($#)) && ! ctest -N -L fuzz "${filter[@]}" | grep -q "Total Tests: [1-9]"; then
  echo "scripts/fuzz.sh: no fuzz target named $*" >&2
  exit 2
fi
ctest -L fuzz "${filter[@]}" -j "$(nproc)" --output-on-failure -V | grep -v "^[0-9]*: #[0-9]"
