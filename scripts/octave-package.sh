#!/usr/bin/env bash
# Writes the Octave package OUTDIR/kolvar-<version>.tar.gz and prints its path as the
# last line.  Install it in Octave with  pkg install OUTDIR/kolvar-<version>.tar.gz
#
#   inst/  the functions of matlab/ (not the build script) and matlab/private/
#   src/   the module sources, the help file of each module, a Makefile that
#          builds the modules with mkoctfile --mex and puts the help beside them,
#          and lists.mk, the lists it reads (cmake/sources.cmake, cmake/ieee.cmake)
#   DESCRIPTION, INDEX, NEWS from matlab/package/, COPYING = LICENSE
#
# The version comes from VERSION; the date in DESCRIPTION is that of the last commit
# (or SOURCE_DATE_EPOCH, or today outside a git checkout), so the same tree gives the
# same tarball.  Sources are picked by pattern: numerics/, estimator/ and model/ whole, of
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
mkdir -p "$pkg/inst" "$pkg/src"/{numerics,estimator,model,gateways}

meta=$root/matlab/package
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$date/" "$meta/DESCRIPTION.in" >"$pkg/DESCRIPTION"
cp "$meta/INDEX" "$meta/NEWS" "$pkg/"
cp "$root/LICENSE" "$pkg/COPYING"
# cmake_list NAME: the items of the one-line list set(NAME items...) of
# cmake/sources.cmake or cmake/ieee.cmake, with each ${OTHER} replaced by the items
# of that list, each pattern DIR/*.cpp by the units of DIR (in the order of their
# names); a quoted list is the text inside the quotes.
cmake_list() {
  local value ref item items units
  value=$(sed -n "s/^set($1 \\(.*\\))\$/\\1/p" "$root/cmake/sources.cmake" "$root/cmake/ieee.cmake")
  if [[ -z $value ]]; then
    echo "octave-package.sh: no list $1 in cmake/sources.cmake or cmake/ieee.cmake" >&2
    exit 1
  fi
  while [[ $value =~ \$\{([A-Z0-9_]+)\} ]]; do
    ref=${BASH_REMATCH[0]}
    value=${value//"$ref"/$(cmake_list "${BASH_REMATCH[1]}")}
  done
  if [[ $value == \"*\" ]]; then
    value=${value#\"}
    echo "${value%\"}"
    return
  fi
  if [[ $value == *\** ]]; then
    units=()
    read -r -a items <<<"$value"
    for item in "${items[@]}"; do
      if [[ $item == *\** ]]; then
        units+=($(cd "$root" && LC_ALL=C compgen -G "$item" | LC_ALL=C sort))
      else
        units+=("$item")
      fi
    done
    value=${units[*]}
  fi
  echo "$value"
}
read -r -a modules <<<"$(cmake_list KOLVAR_MODULES)"
{
  echo "# Written by scripts/octave-package.sh from cmake/sources.cmake and cmake/ieee.cmake."
  echo "MODULES = ${modules[*]}"
  for name in "${modules[@]}"; do
    echo "${name}_UNITS = $(cmake_list "KOLVAR_MODULE_${name^^}")"
  done
  echo "TAG_UNIT = $(cmake_list KOLVAR_MODULE_TAG)"
  echo "IEEE_FLAGS = $(cmake_list KOLVAR_IEEE_FLAGS_ALL)"
  echo "IEEE_FLAGS_X86_32 = $(cmake_list KOLVAR_IEEE_FLAGS_X86_32)"
  x86_32=$(cmake_list KOLVAR_X86_32)
  echo "X86_32 = ${x86_32//\$/\$\$}"
  echo "MODULE_FLAGS = $(cmake_list KOLVAR_MODULE_FLAGS)"
  echo "UNSAFE_FLAGS = $(cmake_list KOLVAR_UNSAFE_FLAGS)"
} >"$pkg/src/lists.mk"
cp "$meta/Makefile" "$pkg/src/Makefile"

# The help file of each module goes with the module, into src/.  In inst/ it would
# shadow the module whenever inst/ is the current folder (as in pkg test).
for name in "${modules[@]}"; do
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
cp "$root"/model/*.[ch]pp "$pkg/src/model/"
cp "$root"/gateways/*_gateway.cpp "$root"/gateways/mexversion.cpp "$root"/gateways/*.hpp \
   "$pkg/src/gateways/"

tarball=$outdir/kolvar-$version.tar.gz
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime="$date 00:00Z" \
    -cf - "kolvar-$version" | gzip -n -9 >"$tarball"
echo "$tarball"
