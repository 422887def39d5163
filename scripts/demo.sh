#!/usr/bin/env bash
# The demonstration: builds the GNU Octave modules kolvar.mex, wkolvar.mex and
# ggdcore.mex into
# build-demo/ (or BUILDDIR), fits the example data in Octave, prints the estimates
# beside the values that generated the data, and draws the fits over the data into
# build-demo/kolvar-demo.png, whose path is the last line printed.  Installs the
# Debian packages it misses first.  The set-up's output goes to a log, shown only
# when a step fails.  Ends with a nonzero status when a step fails or a fit is far
# from the density that generated its data.
#   scripts/demo.sh [BUILDDIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-demo}
mkdir -p "$build"
build=$(cd "$build" && pwd)
log=$build/demo.log
: >"$log"

# step WHAT COMMAND...: runs the command with its output in the log.
step() {
  local what=$1
  shift
  printf '  %s ... ' "$what"
  if "$@" >>"$log" 2>&1; then
    echo done
  else
    echo failed
    echo "---- $log" >&2
    cat "$log" >&2
    exit 1
  fi
}

cat <<'TEXT'
kolvar fits the exponential-power density
    p(x) = R * beta^(1/R) / (2 * Gamma(1/R)) * exp(-beta * |x|^R)
by maximum likelihood (R = 2: normal, R = 1: Laplace).  This demo fits data drawn
from known densities: examples/normal.txt (R = 2, beta = 1/2), examples/laplace.txt
(R = 1, beta = 1), the normal data as distinct values with counts (wkolvar), and
the normal data rounded to 0.25, where the plain fit collapses and ggdfit with
'Resolution' does not.  The numbers are right when the 95 % confidence intervals
from ggdfit hold the true values, as each does about 19 times in 20.

TEXT
echo "Setting up (log: $log)"
step "Debian packages" scripts/deps.sh demo
step "configuring" cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
     -DKOLVAR_OCTAVE=ON -DKOLVAR_WINDOWS=OFF -DKOLVAR_BENCH=OFF -DKOLVAR_FUZZ=OFF \
     -DKOLVAR_PYTHON=OFF -DBUILD_TESTING=OFF
step "building kolvar.mex, wkolvar.mex and ggdcore.mex" \
     cmake --build "$build" -j 4 --target octave_kolvar octave_wkolvar octave_ggdcore
echo

png=$build/kolvar-demo.png
rm -f "$png"
# Octave 7 may end its error stream with this line after a successful run: an
# upstream fault, harmless, and no word for a newcomer to end on.
exit_line='error: ignoring const execution_exception& while preparing to exit'
status=0
KOLVAR_DEMO_MODULES=$build/octave KOLVAR_DEMO_ROOT=$PWD KOLVAR_DEMO_PNG=$png \
octave-cli --no-gui -q --norc --eval '
  root = getenv("KOLVAR_DEMO_ROOT");
  addpath(fullfile(root, "matlab"), fullfile(root, "scripts"));
  addpath(getenv("KOLVAR_DEMO_MODULES"));   % first: the modules, not the help files
  if kolvar_demo(fullfile(root, "examples"), getenv("KOLVAR_DEMO_PNG"))
    error("a fit is far from the density that generated its data");
  end
' 2>"$build/demo.err" || status=$?
grep -vxF "$exit_line" "$build/demo.err" >&2 || true
if ((status != 0)) || [[ ! -s $png ]]; then
  echo "The demo failed (status $status)." >&2
  exit 1
fi
echo
echo "The figure: the data of each example as a histogram, the fitted and the true density."
echo "$png"
