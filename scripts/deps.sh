#!/usr/bin/env bash
# Installs the Debian packages that are missing: with the argument "demo" those that
# scripts/demo.sh needs (build the Octave modules, draw the figure headless), without
# one those that the build and the whole test suite need, the demo's included.
# libboost-dev: the Boost.Math headers of the special functions (every build);
# ninja-build: the multi-config generator of a test of per-configuration flags.
set -euo pipefail
demo=(cmake make g++ libboost-dev octave liboctave-dev gnuplot-nox fonts-freefont-otf)
tests=(googletest libgtest-dev libbenchmark-dev ninja-build
       g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64
       clang libclang-rt-14-dev
       python3-dev python3-venv python3-pip python3-setuptools python3-wheel python3-build
       python3-pybind11 python3-numpy python3-pytest python3-scipy python3-mpmath
       python3-matplotlib python3-dask python3-distributed)
case "${1:-}" in
  demo) packages=("${demo[@]}") ;;
  "") packages=("${demo[@]}" "${tests[@]}") ;;
  *) echo "usage: scripts/deps.sh [demo]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
