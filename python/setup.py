"""Builds kolvar._core from the estimator and numerics sources of the repository
that holds this folder, compiled in place (no copies): install from a checkout with
``python3 -m pip install ./python``.

The results must be those of the other builds bit for bit, so every unit is compiled
with IEEE semantics: no value-changing optimisations, no fused multiply-add, SSE2
arithmetic (not x87) on 32-bit x86, as in the CMake build.
"""

import platform
import re
import struct
import sys
from pathlib import Path

from pybind11.setup_helpers import Pybind11Extension, build_ext
from setuptools import setup

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent  # the repository: include root of the C++ sources
CORE_SOURCES = [
    "estimator/kolvar.cpp",
    "estimator/wkolvar.cpp",
    "numerics/psi.cpp",
    "numerics/zeroin.cpp",
]

missing = [s for s in CORE_SOURCES + ["VERSION", "cmake/ieee.cmake"] if not (ROOT / s).is_file()]
if missing:
    sys.exit(
        "kolvar: the C++ sources are not beside this package (missing "
        + ", ".join(str(ROOT / s) for s in missing)
        + "). The package builds only from a checkout of the kolvar repository: "
        "python3 -m pip install ./python from its top folder."
    )

# The version is the project's one VERSION file.
version = (ROOT / "VERSION").read_text().strip()

def cmake_list(name):
    """The flags of set(name ...) in the CMake build's one list of the IEEE flags."""
    text = (ROOT / "cmake" / "ieee.cmake").read_text()
    match = re.search(r"^set\(" + name + r"\s+([^)]*)\)", text, re.M)
    if match is None:
        sys.exit(f"kolvar: {name} not found in {ROOT / 'cmake' / 'ieee.cmake'}")
    return match.group(1).split()


# IEEE semantics, part of the results: the CMake build's lists.
IEEE_FLAGS = cmake_list("KOLVAR_IEEE_FLAGS_ALL")
if platform.machine() in ("i386", "i486", "i586", "i686", "x86") or (
    platform.machine() in ("x86_64", "AMD64") and struct.calcsize("P") == 4
):
    IEEE_FLAGS += cmake_list("KOLVAR_IEEE_FLAGS_X86_32")

# Options that would change results; the IEEE flags come last and would override
# most of them, but a build that was asked for them is refused rather than mended.
UNSAFE = re.compile(r"^(-Ofast|-ffast-math|-funsafe-math-optimizations|-ffp-contract=fast"
                    r"|-fassociative-math|-freciprocal-math)$")


class IEEEBuildExt(build_ext):
    def finalize_options(self):
        super().finalize_options()
        # The sources are named relative to this folder, the core ones as ../...; one
        # level more in the object folder keeps their objects inside it.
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
        for command in ("compiler_so", "compiler_so_cxx", "compiler_cxx"):
            unsafe = [f for f in getattr(self.compiler, command, None) or [] if UNSAFE.match(f)]
            if unsafe:
                sys.exit(
                    f"kolvar: refusing to compile with {' '.join(unsafe)} (from CFLAGS or "
                    "the Python build configuration): it changes the results."
                )
        super().build_extensions()


extension = Pybind11Extension(
    "kolvar._core",
    ["src/core.cpp"] + [f"../{s}" for s in CORE_SOURCES],
    include_dirs=[str(ROOT)],
    depends=[str(p) for d in ("estimator", "numerics") for p in sorted((ROOT / d).glob("*.hpp"))],
    cxx_std=17,
    # -O2 as the CMake build; -frecord-gcc-switches keeps each unit's options in the
    # section .GCC.command.line, where the tests check the IEEE flags.
    extra_compile_args=["-O2", *IEEE_FLAGS, "-frecord-gcc-switches"],
)

setup(
    version=version,
    packages=["kolvar"],
    ext_modules=[extension],
    cmdclass={"build_ext": IEEEBuildExt},
)
