"""Runs the examples of the documentation in their host and fails when one errors.

An example is a fenced code block whose info string begins with the name of its
host:
    ```octave   run by octave-cli, with the built modules and matlab/ on the path
    ```python   run by the Python of the virtual environment of the Python tests
    ```sh       run by bash -e -u -o pipefail
Further words of the info string name the parts of the build that the block needs
(octave, python, windows); a block whose part is off is listed as not run.  Any
other block (```text, ```console for set-up commands, a block without an info
string) is shown to the reader only.

Each block runs on its own, in a fresh process, in a work folder that stands for a
checkout: every entry of the source tree's top folder is linked there, and `build`
links the build tree, so a block names files as a reader in the checkout does
(examples/normal.txt, build/cli/kolvar).  Files that a block writes stay in the
work folder.

    python3 run_examples.py --host HOST --source DIR --binary DIR --work DIR
                            [--parts PART,...] [--command PROGRAM] FILE...

FILE: Markdown files relative to the source tree.  --parts: the parts of the build
that are on.  --command: the host program (octave-cli, the Python interpreter); sh
blocks run in bash.  Exit status 1 when a
block fails or when no block of the host is found.
"""

import argparse
import re
import shutil
import subprocess
import sys
from pathlib import Path

HOSTS = ("octave", "python", "sh")
PARTS = ("octave", "python", "windows")
# A fence as CommonMark has it: after backticks, an info string without backticks.
FENCE = re.compile(r"^ {0,3}(?:(?P<fence>`{3,})(?P<info>[^`]*)"
                   r"|(?P<tilde>~{3,})(?P<tinfo>.*))$")
# Octave 7 may print this after a run that went well: an upstream fault, harmless.
OCTAVE_EXIT_LINE = "error: ignoring const execution_exception& while preparing to exit"
# Every block returns within this time, or it fails.
TIMEOUT_SECONDS = 300


def fence(line):
    """(fence, info string) of a line that is a code fence, else None."""
    m = FENCE.match(line)
    if not m:
        return None
    return (m["fence"], m["info"]) if m["fence"] else (m["tilde"], m["tinfo"])


def blocks(name, text):
    """The fenced blocks of a Markdown text: (line of the fence, info words, code)."""
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        opening = fence(lines[i])
        if not opening:
            i += 1
            continue
        start, mark = i + 1, opening[0]
        indent = len(lines[i]) - len(lines[i].lstrip(" "))
        words = opening[1].split()
        body = []
        i += 1
        while i < len(lines):
            close = fence(lines[i])
            if close and close[0][0] == mark[0] and len(close[0]) >= len(mark) \
                    and not close[1].strip():
                break
            # Up to the fence's own indentation is removed from each line.
            line = lines[i]
            body.append(line[min(indent, len(line) - len(line.lstrip(" "))):])
            i += 1
        else:
            raise SystemExit(f"{name}:{start}: a code block that is never closed")
        i += 1
        yield start, words, "\n".join(body) + "\n"


def work_folder(source, binary, work):
    """A folder that looks like the checkout, with the build tree as `build`."""
    if work.exists():
        shutil.rmtree(work)
    work.mkdir(parents=True)
    for entry in source.iterdir():
        if entry.name != "build":
            (work / entry.name).symlink_to(entry)
    (work / "build").symlink_to(binary)


def command(host, program, script):
    if host == "octave":
        return [program, "--no-gui", "-q", "--norc", str(script)]
    if host == "python":
        return [program, str(script)]
    return ["bash", "-e", "-u", "-o", "pipefail", str(script)]


def prologue(host):
    # The modules first: matlab/ holds their help files under the same names.
    if host == "octave":
        return "addpath('build/octave', 'matlab');\n"
    return ""


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--host", required=True, choices=HOSTS)
    p.add_argument("--source", required=True, type=Path)
    p.add_argument("--binary", required=True, type=Path)
    p.add_argument("--work", required=True, type=Path)
    p.add_argument("--parts", default="")
    p.add_argument("--command")
    p.add_argument("files", nargs="+")
    a = p.parse_args()
    parts = [w for w in a.parts.split(",") if w]
    if any(w not in PARTS for w in parts):
        p.error(f"--parts: a comma-separated list of {', '.join(PARTS)}")
    if a.host != "sh" and not a.command:
        p.error(f"--command: the program that runs {a.host} blocks")

    work = a.work.resolve()
    work_folder(a.source.resolve(), a.binary.resolve(), work)
    scripts = work / ".docs-examples"
    scripts.mkdir()
    suffix = {"octave": ".m", "python": ".py", "sh": ".sh"}[a.host]

    ran, failed, not_run = 0, [], []
    for name in a.files:
        text = (a.source / name).read_text(encoding="utf-8")
        for line, words, code in blocks(name, text):
            if not words or words[0] != a.host:
                continue
            where = f"{name}:{line}"
            unknown = [w for w in words[1:] if w not in PARTS]
            if unknown:
                failed.append(where)
                print(f"FAIL {where}: unknown part {' '.join(unknown)} (known: {' '.join(PARTS)})")
                continue
            missing = [w for w in words[1:] if w not in parts]
            if missing:
                not_run.append(f"{where} (needs the part {' '.join(missing)}, which is off)")
                continue
            # Octave runs a script file only under a name that is a valid identifier.
            script = scripts / f"block_{Path(name).stem.replace('-', '_')}_{line}{suffix}"
            script.write_text(prologue(a.host) + code, encoding="utf-8")
            try:
                r = subprocess.run(command(a.host, a.command, script), cwd=work,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   text=True, timeout=TIMEOUT_SECONDS)
                status, output = r.returncode, r.stdout
            except subprocess.TimeoutExpired as e:
                status, output = f"timeout after {TIMEOUT_SECONDS} s", e.stdout or ""
                if isinstance(output, bytes):
                    output = output.decode(errors="replace")
            ran += 1
            if a.host == "octave":
                output = "\n".join(l for l in output.splitlines() if l != OCTAVE_EXIT_LINE)
            if status != 0:
                failed.append(where)
                print(f"FAIL {where} (status {status})\n---- the block\n{code}---- its output\n"
                      f"{output}\n----")
            else:
                print(f"ok   {where}")

    for item in not_run:
        print(f"not run: {item}")
    print(f"{a.host} blocks: {ran} run, {len(failed)} failed, {len(not_run)} not run")
    if ran == 0 and not failed:
        print(f"no {a.host} block found in {' '.join(a.files)}")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
