#!/usr/bin/env bash
# Writes the Octave package OUTDIR/kolvar-<version>.tar.gz and prints its path as the
# last line.  Install it in Octave with  pkg install OUTDIR/kolvar-<version>.tar.gz
#
#   inst/  the functions of matlab/ (not the build script) and matlab/private/
#   src/   the module sources, the help file of each module and a Makefile that
#          builds the modules with mkoctfile --mex and puts the help beside them
#   DESCRIPTION, INDEX, NEWS from matlab/package/, COPYING = LICENSE
#
# The version comes from VERSION; the date in DESCRIPTION is that of the last commit
# (or SOURCE_DATE_EPOCH, or today outside a git checkout), so the same tree gives the
# same tarball.  Sources are picked by pattern: numerics/ and estimator/ whole, of
# gateways/ the gateways, the tag unit and the headers; never a mex.h of ours, since
# mkoctfile's own must be used.
set -euo pipefail
if (($# != 1)); then
  echo "usage: scripts/octave-package.sh OUTDIR" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
outdir=$(cd "$1" && pwd)
version=$(head -n 1 "$root/VERSION")
if [[ -n ${SOURCE_DATE_EPOCH:-} ]]; then
  date=$(date -u -d "@$SOURCE_DATE_EPOCH" +%F)
elif ! date=$(git -C "$root" log -1 --format=%cs 2>/dev/null) || [[ -z $date ]]; then
  date=$(date -u +%F)
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
pkg=$stage/kolvar-$version
mkdir -p "$pkg/inst" "$pkg/src"/{numerics,estimator,gateways}

meta=$root/matlab/package
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$date/" "$meta/DESCRIPTION.in" >"$pkg/DESCRIPTION"
cp "$meta/INDEX" "$meta/NEWS" "$pkg/"
cp "$root/LICENSE" "$pkg/COPYING"
# The IEEE flags of the CMake build: the lists set(KOLVAR_IEEE_FLAGS_... flags...).
ieee_list() {
  sed -n "s/^set($1 \\(.*\\))\$/\\1/p" "$root/cmake/ieee.cmake"
}
ieee_all=$(ieee_list KOLVAR_IEEE_FLAGS_ALL)
ieee_x86_32=$(ieee_list KOLVAR_IEEE_FLAGS_X86_32)
if [[ -z $ieee_all || -z $ieee_x86_32 ]]; then
  echo "octave-package.sh: the IEEE flags are not in $root/cmake/ieee.cmake" >&2
  exit 1
fi
sed -e "s/@IEEE_FLAGS@/$ieee_all/" -e "s/@IEEE_FLAGS_X86_32@/$ieee_x86_32/" \
    "$meta/Makefile" >"$pkg/src/Makefile"
cp "$meta/FILES" "$pkg/src/"

# A module per gateway; its help file goes with the module, into src/.  In inst/ it
# would shadow the module whenever inst/ is the current folder (as in pkg test).
modules=()
for gateway in "$root"/gateways/*_gateway.cpp; do
  name=$(basename "$gateway" _gateway.cpp)
  modules+=("$name")
  cp "$root/matlab/$name.m" "$pkg/src/"
done
for f in "$root"/matlab/*.m; do
  name=$(basename "$f" .m)
  [[ $name == build_kolvar || " ${modules[*]} " == *" $name "* ]] || cp "$f" "$pkg/inst/"
done
if compgen -G "$root/matlab/private/*.m" >/dev/null; then
  mkdir -p "$pkg/inst/private"
  cp "$root"/matlab/private/*.m "$pkg/inst/private/"
fi

cp "$root"/numerics/*.[ch]pp "$pkg/src/numerics/"
cp "$root"/estimator/*.[ch]pp "$pkg/src/estimator/"
cp "$root"/gateways/*_gateway.cpp "$root"/gateways/mexversion.cpp "$root"/gateways/*.hpp \
   "$pkg/src/gateways/"

tarball=$outdir/kolvar-$version.tar.gz
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime="$date 00:00Z" \
    -cf - "kolvar-$version" | gzip -n -9 >"$tarball"
echo "$tarball"
