"""The core decides and every front end translates: Octave's ggdfit, Python's
kolvar.fit and the command-line fitter refuse each bad observation set of
refusal_table.txt by the same rule (the same sentence, Octave's identifier as the
table gives it) at the same element (1-based in Octave, 0-based in Python, the line
of the file for the command line), warn of the same quantized data with the same
count of exact zeros, and give weights beyond the doubles one finite beta."""

import os
import pathlib
import re
import struct
import subprocess
import warnings

import numpy as np
import pytest

import kolvar

HERE = pathlib.Path(__file__).parent
TABLE = HERE / "refusal_table.txt"


def rows():
    out = []
    for line in TABLE.read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        f = [v.strip() for v in line.split(";")]
        nums = lambda s: [float(v) for v in s.split()] if s else None
        out.append(dict(label=f[0], x=nums(f[1]), marks=nums(f[2]), freq=nums(f[3]),
                        resolution=float(f[4]) if f[4] else None,
                        alpha=float(f[5]) if f[5] else None, id=f[6], element=int(f[7])))
    return out


ROWS = rows()


def run_octave():
    env = dict(os.environ, KOLVAR_REFUSAL_TABLE=str(TABLE))
    r = subprocess.run([os.environ["KOLVAR_OCTAVE_CLI"], "--no-gui", "-q",
                        str(HERE / "refusal_table.m")], env=env, capture_output=True, text=True,
                       timeout=120)
    assert r.returncode == 0, r.stderr
    got = {}
    for line in r.stdout.splitlines():
        label, ident, message = line.split("\t")
        got[label] = (ident, message)
    return got


@pytest.fixture(scope="module")
def octave():
    return run_octave()


def run_cli(row, tmp_path):
    def write(name, values):
        p = tmp_path / name
        p.write_text("".join(f"{v!r}\n" for v in values))
        return str(p)

    alpha = row["alpha"] if row["alpha"] is not None else 0.05
    args = [os.environ["KOLVAR_CLI"], f"--alpha={alpha!r}"]
    if row["resolution"] is not None:
        args.append(f"--resolution={row['resolution']!r}")
    if row["freq"] is not None:
        args += ["-w", write("freq.txt", row["freq"])]
    if row["marks"] is not None:
        args += ["--censored", write("marks.txt", row["marks"])]
    args.append(write("x.txt", row["x"]))
    return subprocess.run(args, capture_output=True, text=True, timeout=60)


def test_table_is_large_enough():
    assert len(ROWS) >= 30
    assert len({r["label"] for r in ROWS}) == len(ROWS)


@pytest.mark.parametrize("row", ROWS, ids=[r["label"] for r in ROWS])
def test_same_rule_and_element(row, octave, tmp_path):
    # Octave: the identifier of the table, the sentence after the function's name
    ident, message = octave[row["label"]]
    assert ident == f"ggdfit:{row['id']}", message
    m = re.fullmatch(r"ggdfit: (.*?)(?: \((\w+)\((\d+)\) = [^)]*\)| \(\S+ [^)]*\))?\.", message)
    assert m, message
    sentence = m.group(1)
    if row["element"]:
        assert int(m.group(3)) == row["element"], message
    else:
        assert m.group(3) is None, message

    # Python: a ValueError with the same sentence, the element counted from 0
    with pytest.raises(ValueError) as e:
        kolvar.fit(row["x"], row["freq"], censored=row["marks"], resolution=row["resolution"],
                   alpha=row["alpha"] if row["alpha"] is not None else 0.05)
    text = str(e.value)
    assert text.startswith(f"kolvar.fit: {sentence}"), text
    found = re.search(r"\((\w+)\[(\d+)\] = ", text)
    if row["element"]:
        assert found and int(found.group(2)) == row["element"] - 1, text
    else:
        assert found is None, text

    # The command line: the same sentence, the line of the offending number
    r = run_cli(row, tmp_path)
    assert r.returncode in (1, 2) and r.stdout == "", r.stderr
    assert sentence in r.stderr, r.stderr
    found = re.match(r"kolvar: [^:]*\.txt:(\d+): ", r.stderr)
    if row["element"]:
        assert found and int(found.group(1)) == row["element"], r.stderr
    else:
        assert found is None, r.stderr


def test_reproducer_counts_agree(tmp_path):
    # 200 half-integers with their zeros, then three zeros marked censored: the
    # warning counts the exact zeros alone, in every front end
    rng = np.random.default_rng(22)
    x = np.concatenate([np.round(2 * rng.standard_normal(200)) / 2, np.zeros(3)])
    marks = np.concatenate([np.zeros(200), np.ones(3)])
    zeros = int(np.count_nonzero(x[:200] == 0))
    (tmp_path / "x.txt").write_text("".join(f"{v!r}\n" for v in x))
    (tmp_path / "c.txt").write_text("".join(f"{v!r}\n" for v in marks))

    with warnings.catch_warnings(record=True) as w:
        warnings.simplefilter("always")
        kolvar.fit(x, censored=marks)
    assert len(w) == 1 and w[0].category is kolvar.ZerosWarning
    py_text = str(w[0].message).removeprefix("kolvar.fit: ")

    r = subprocess.run([os.environ["KOLVAR_CLI"], "--censored", str(tmp_path / "c.txt"),
                        str(tmp_path / "x.txt")], capture_output=True, text=True, timeout=60)
    assert r.returncode == 0
    cli_text = r.stderr.removeprefix("kolvar: warning: ").rstrip("\n")

    script = (f"addpath('{os.environ['KOLVAR_MATLAB_DIR']}'); "
              f"addpath('{os.environ['KOLVAR_OCTAVE_DIR']}'); "
              f"x = load('{tmp_path / 'x.txt'}'); c = load('{tmp_path / 'c.txt'}'); "
              "lastwarn(''); ggdfit(x, [], c); "
              "[t, id] = lastwarn(); printf('%s\\n%s\\n', id, t);")
    o = subprocess.run([os.environ["KOLVAR_OCTAVE_CLI"], "--no-gui", "-q", "--eval", script],
                       capture_output=True, text=True, timeout=120)
    ident, oct_text = o.stdout.splitlines()[:2]
    assert ident == "ggdfit:zeros"
    oct_text = oct_text.removeprefix("ggdfit: ")

    assert py_text.startswith(f"{zeros} exact zeros drove R towards 0"), py_text
    assert py_text == oct_text == cli_text + "."


def test_weights_beyond_the_doubles_give_one_finite_beta(tmp_path):
    # Small samples with weights near the largest double and a large sample with a
    # small weight: the weighted sums leave the doubles at every scale of the data
    # (beta was NaN in every front end).  Octave's wkolvar module, Python's wkolvar
    # and the command line with -w give the same bits; R and beta those of the mpmath
    # maximum of tests/estimator/wide_range_reference.inc.
    a = 2.0**-537
    x, g = [a, a, 9.6127624904659222e281], [1.7976931348623157e308, 1e300, a]
    R_want, beta_want = 1.0515867848461966, 9.337877252429045e169

    R, beta = kolvar.wkolvar(x, g)
    assert R == pytest.approx(R_want, rel=1e-12)
    assert beta == pytest.approx(beta_want, rel=5e-10)

    (tmp_path / "x.txt").write_text("".join(f"{v!r}\n" for v in x))
    (tmp_path / "g.txt").write_text("".join(f"{v!r}\n" for v in g))
    r = subprocess.run([os.environ["KOLVAR_CLI"], "-w", str(tmp_path / "g.txt"),
                        str(tmp_path / "x.txt")], capture_output=True, text=True, timeout=60)
    assert r.returncode == 0 and r.stderr == "", r.stderr
    assert r.stdout == f"R {R!r}\nbeta {beta!r}\n"

    script = (f"addpath('{os.environ['KOLVAR_OCTAVE_DIR']}'); "
              f"a = 2^-537; [R, beta] = wkolvar([a, a, {x[2]!r}], [{g[0]!r}, {g[1]!r}, a]); "
              "printf('%s %s\\n', num2hex(R), num2hex(beta));")
    o = subprocess.run([os.environ["KOLVAR_OCTAVE_CLI"], "--no-gui", "-q", "--eval", script],
                       capture_output=True, text=True, timeout=120)
    assert o.returncode == 0, o.stderr
    assert o.stdout.split() == [struct.pack(">d", v).hex() for v in (R, beta)], o.stdout
