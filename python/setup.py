"""Builds kolvar._core from the model, estimator and numerics sources of the core.
In a checkout they are those of the repository that holds this folder, compiled in
place (``python3 -m pip install ./python``); the archive that ``sdist`` makes carries
copies of them beside this file, under their names in the repository (numerics/,
estimator/, model/, the headers they and src/core.cpp include, the lists of
cmake/sources.cmake and cmake/ieee.cmake, VERSION, LICENSE), so that it builds
anywhere.  The units are those of the core as cmake/sources.cmake lists them;
numerics/special.cpp needs the Boost.Math headers (Debian libboost-dev) in the
compiler's include path.

The results must be those of the other builds bit for bit, so every unit is compiled
with IEEE semantics (cmake/ieee.cmake): no value-changing optimisations, no fused
multiply-add, SSE2 arithmetic (not x87) on 32-bit x86, as in the CMake build.  A
value-changing flag in CFLAGS, CXXFLAGS, CPPFLAGS, LDFLAGS or Python's own build
configuration stops the build; whatever the spelling, a compiler mode that changes
values stops the compile (numerics/fp_environment.hpp), and an extension that holds
crtfastmath.o is removed and refused (nm, Debian binutils, reads its symbols).
"""

import os
import platform
import re
import shutil
import struct
import subprocess
import sys
from pathlib import Path

import numpy
from pybind11.setup_helpers import Pybind11Extension, build_ext
from setuptools import setup
from setuptools.command.sdist import sdist

HERE = Path(__file__).resolve().parent
LISTS = ["cmake/sources.cmake", "cmake/ieee.cmake"]
# The files of the core besides its units and headers that the archive carries.
CORE_FILES = LISTS + ["VERSION", "LICENSE"]

# ROOT, the include root of the C++ sources: this folder in an unpacked archive, the
# repository above it in a checkout.
ROOT = next((r for r in (HERE, HERE.parent) if all((r / s).is_file() for s in CORE_FILES)),
            None)
if ROOT is None:
    sys.exit(
        "kolvar: the C++ sources of the core are neither beside this package nor in the "
        f"repository above it (no {', '.join(CORE_FILES)} in {HERE} or {HERE.parent}). "
        "Build from the archive that python3 setup.py sdist makes, or from a checkout "
        "of the kolvar repository: python3 -m pip install ./python from its top folder."
    )

# The version is the project's one VERSION file.
version = (ROOT / "VERSION").read_text().strip()


def cmake_lists():
    """The one-line lists set(NAME items...) of the files LISTS, each a list of
    words; an item ${OTHER} stands for the words of that list, a pattern DIR/*.cpp
    for the units of DIR (relative to ROOT, in the order of their names), a quoted
    item for the text inside the quotes (never a pattern)."""
    lists = {}
    for name in LISTS:
        for m in re.finditer(r"^set\((\w+) ([^\n]*)\)\s*$", (ROOT / name).read_text(), re.M):
            words = []
            for item in m.group(2).split():
                ref = re.fullmatch(r"\$\{(\w+)\}", item)
                if ref:
                    words += lists[ref.group(1)]
                elif "*" in item and not item.startswith('"'):
                    words += sorted(p.relative_to(ROOT).as_posix() for p in ROOT.glob(item))
                else:
                    words.append(item.strip('"'))
            lists[m.group(1)] = words
    return lists


LIST = cmake_lists()
CORE_SOURCES = LIST["KOLVAR_CORE_MODEL"] + LIST["KOLVAR_CORE_ESTIMATOR"] + LIST["KOLVAR_CORE_NUMERICS"]
gone = [s for s in CORE_SOURCES if not (ROOT / s).is_file()]
if gone:
    sys.exit("kolvar: cmake/sources.cmake names units that are missing: " + ", ".join(gone))


def project_headers(units):
    """The project's headers that the files units (paths) include, directly or through
    one another, relative to ROOT: an #include "NAME" is read beside the including
    file first, then from ROOT; one found in neither is a system header."""
    found, queue = set(), list(units)
    while queue:
        unit = queue.pop()
        for name in re.findall(r'^\s*#\s*include\s+"([^"]+)"', unit.read_text(), re.M):
            header = next((p for p in (unit.parent / name, ROOT / name) if p.is_file()), None)
            if header is not None:
                header = header.resolve()
                if header not in found:
                    found.add(header)
                    queue.append(header)
    return sorted(p.relative_to(ROOT).as_posix() for p in found)


HEADERS = project_headers([HERE / "src/core.cpp"] + [ROOT / s for s in CORE_SOURCES])


def here(name):
    """A file of ROOT named relative to this folder, as setuptools takes sources."""
    return Path(os.path.relpath(ROOT / name, HERE)).as_posix()


class CoreSdist(sdist):
    """The archive holds the core's files (../numerics/psi.cpp of a checkout as
    numerics/psi.cpp), never a path outside its own folder, and its manifest
    (the egg-info's SOURCES.txt, which lists a checkout's ../ names) names the
    files it holds."""

    def make_release_tree(self, base_dir, files):
        super().make_release_tree(base_dir, [f for f in files if not f.startswith("../")])
        for name in CORE_SOURCES + HEADERS + CORE_FILES:
            target = os.path.join(base_dir, name)
            if not os.path.exists(target):
                self.mkpath(os.path.dirname(target))
                self.copy_file(str(ROOT / name), target)
        tree = Path(base_dir)
        held = sorted(p.relative_to(tree).as_posix() for p in tree.rglob("*") if p.is_file())
        manifest = tree / "kolvar.egg-info" / "SOURCES.txt"
        manifest.unlink()  # a hard link to the egg-info beside this file
        manifest.write_text("".join(f"{name}\n" for name in held))


# IEEE semantics, part of the results.  The target's name as KOLVAR_X86_32 reads it:
# a 32-bit Python on a 64-bit x86 kernel builds for i686.
machine = platform.machine()
if machine in ("x86_64", "AMD64") and struct.calcsize("P") == 4:
    machine = "i686"
IEEE_FLAGS = list(LIST["KOLVAR_IEEE_FLAGS_ALL"])
if re.search(LIST["KOLVAR_X86_32"][0], machine):
    IEEE_FLAGS += LIST["KOLVAR_IEEE_FLAGS_X86_32"]

# Options that change results: refused in the environment and in Python's build
# configuration, at the compile and at the link (where -ffast-math would add
# crtfastmath.o, which sets flush-to-zero for the whole Python process).
UNSAFE = set(LIST["KOLVAR_UNSAFE_FLAGS"])


def refuse_unsafe(where, words):
    unsafe = sorted(set(words) & UNSAFE)
    if unsafe:
        sys.exit(
            f"kolvar: refusing to build with {' '.join(unsafe)} (from {where}): it "
            "changes the results of floating-point arithmetic."
        )


for variable in ("CFLAGS", "CXXFLAGS", "CPPFLAGS", "LDFLAGS"):
    refuse_unsafe(f"the environment variable {variable}", os.environ.get(variable, "").split())


class IEEEBuildExt(build_ext):
    def finalize_options(self):
        super().finalize_options()
        # The sources are named relative to this folder, the core ones of a checkout
        # as ../...; one level more in the object folder keeps their objects inside it.
        self.build_temp = str(Path(self.build_temp) / "python")
        # Objects left in build/ by an earlier install may come from other flags or
        # headers, which the timestamps do not show: compile every time.
        self.force = True

    def build_extensions(self):
        if self.compiler.compiler_type not in ("unix", "mingw32"):
            sys.exit(
                f"kolvar: no IEEE flags are known for the compiler type "
                f"'{self.compiler.compiler_type}'; build with GCC or Clang."
            )
        for command in ("compiler_so", "compiler_so_cxx", "compiler_cxx", "linker_so",
                        "linker_so_cxx", "linker_exe"):
            refuse_unsafe(
                f"the compiler's {command}: the environment or Python's build configuration",
                getattr(self.compiler, command, None) or [],
            )
        super().build_extensions()
        for ext in [] if self.dry_run else self.extensions:
            refuse_fastmath(Path(self.get_ext_fullpath(ext.name)))


def refuse_fastmath(path):
    """Removes and refuses the linked extension path when it holds crtfastmath.o, whose
    constructor set_fast_math would turn on flush-to-zero for the whole Python process:
    GCC adds it at the link for -ffast-math in any spelling (--fast-math, -Ofast, CXX or
    LDSHARED with the flag), so the symbols of what was built decide, not the flags."""
    nm = shutil.which("nm")
    if nm is None:
        sys.exit(f"kolvar: nm not found (Debian binutils): cannot check {path} for crtfastmath.o")
    run = subprocess.run([nm, str(path)], capture_output=True, text=True)
    if run.returncode != 0 or not run.stdout.strip():
        path.unlink(missing_ok=True)
        sys.exit(f"kolvar: refusing {path}: it has no symbol table in which to look for "
                 f"crtfastmath.o ({run.stderr.strip()})")
    if re.search(r"\sset_fast_math$", run.stdout, re.M):
        path.unlink()
        sys.exit(
            f"kolvar: refusing to build with crtfastmath.o in {path}: a flag such as "
            "-ffast-math, -Ofast or -funsafe-math-optimizations reached the link, and its "
            "constructor set_fast_math would flush subnormal numbers to zero in the whole "
            "Python process."
        )


# numpy's C distributions, the fills of its Generator, which the draws call without
# Python in between: their headers and the static library numpy ships for extensions.
NUMPY_INCLUDE = Path(numpy.get_include())
NUMPY_RANDOM_LIB = NUMPY_INCLUDE.parent.parent / "random" / "lib"

extension = Pybind11Extension(
    "kolvar._core",
    ["src/core.cpp"] + [here(s) for s in CORE_SOURCES],
    include_dirs=[str(ROOT), str(NUMPY_INCLUDE)],
    library_dirs=[str(NUMPY_RANDOM_LIB)],
    libraries=["npyrandom"],
    define_macros=[("NPY_NO_DEPRECATED_API", "NPY_1_7_API_VERSION")],
    depends=[here(s) for s in HEADERS + LISTS + ["VERSION"]],
    cxx_std=17,
    # -O2 as the CMake build; -frecord-gcc-switches keeps each unit's options in the
    # section .GCC.command.line, where the tests check the IEEE flags.
    extra_compile_args=["-O2", *IEEE_FLAGS, "-frecord-gcc-switches"],
)

setup(
    version=version,
    packages=["kolvar"],
    ext_modules=[extension],
    cmdclass={"build_ext": IEEEBuildExt, "sdist": CoreSdist},
)
