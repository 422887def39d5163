"""Builds the source archive of the package in SOURCE, unpacks it into a temporary
folder outside the checkout, builds a wheel there from the archive alone, and
installs that wheel into a fresh virtual environment VENV, offline.  The tests of
the package then run in VENV against what it installed.

usage: python3 sdist_install.py SOURCE VENV  (Debian's /usr/bin/python3, with
python3-build, python3-venv, python3-setuptools, python3-pybind11)
"""

import shutil
import subprocess
import sys
import tarfile
import tempfile
from pathlib import Path, PurePosixPath


def run(*command, cwd=None):
    print("+", " ".join(map(str, command)), flush=True)
    if subprocess.run([str(c) for c in command], cwd=cwd).returncode:
        sys.exit(f"sdist_install: failed: {' '.join(map(str, command))}")


def only(folder, pattern):
    found = sorted(Path(folder).glob(pattern))
    if len(found) != 1:
        sys.exit(f"sdist_install: expected one {pattern} in {folder}, found {found}")
    return found[0]


def unpack(archive, into):
    """The archive's one top folder, unpacked into into; a member outside it (an
    absolute path, a .., a link) fails, since the archive must hold its own files."""
    with tarfile.open(archive) as tar:
        members = tar.getmembers()
        tops = {PurePosixPath(m.name).parts[0] for m in members}
        for m in members:
            path = PurePosixPath(m.name)
            if path.is_absolute() or ".." in path.parts or not (m.isfile() or m.isdir()):
                sys.exit(f"sdist_install: {archive} holds {m.name}")
        if len(tops) != 1:
            sys.exit(f"sdist_install: {archive} has top folders {sorted(tops)}")
        tar.extractall(into)
    return Path(into) / tops.pop()


def main(source, venv):
    source, venv = Path(source).resolve(), Path(venv)
    if subprocess.run([sys.executable, "-c", "import build"]).returncode:
        sys.exit(f"sdist_install: {sys.executable} has no module build (Debian python3-build, "
                 "scripts/deps.sh)")
    with tempfile.TemporaryDirectory(prefix="kolvar-sdist-") as scratch:
        scratch = Path(scratch)
        run(sys.executable, "-m", "build", "--sdist", "--no-isolation",
            "--outdir", scratch / "dist", source)
        tree = unpack(only(scratch / "dist", "*.tar.gz"), scratch)
        # Built where no checkout lies above it: the archive's copies of the core
        # are all there is.
        run(sys.executable, "-m", "build", "--wheel", "--no-isolation",
            "--outdir", scratch / "wheel", tree, cwd=scratch)
        wheel = only(scratch / "wheel", "*.whl")
        shutil.rmtree(venv, ignore_errors=True)
        run(sys.executable, "-m", "venv", "--system-site-packages", venv)
        run(venv / "bin" / "python", "-m", "pip", "install", "--no-index", "--no-build-isolation",
            "--no-cache-dir", "--disable-pip-version-check", wheel)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
