"""kolvar.ggd gives the numbers of Octave's ggdpdf, ggdcdf (both tails) and ggdinv on
the same doubles, bit for bit: both call the same kernels of the core.  Octave runs
the built module ggdcore (KOLVAR_OCTAVE_DIR) and the function files of matlab/
(KOLVAR_MATLAB_DIR) with KOLVAR_OCTAVE_CLI; CTest sets all three when the Octave part
is on."""

import struct
import subprocess

import numpy as np
from conftest import required_path

import kolvar

# Points and probabilities over the regions of the kernels: closed forms (R = 1, 2,
# 1/2), the general case, the centre of large exponents, tiny shapes, far tails.
R = np.array([0.05, 0.3, 0.5, 1.0, 1.3, 2.0, 3.0, 8.0, 100.0, 1000.0, 5e-7])
BETA = np.array([1e-10, 0.2, 1.0, 7.0, 1.0, 1e300, 0.5, 1e-300, 1.0, 1.0, 1 / 5e-7])
X = np.array([-1e300, -40.0, -3.0, -1.0, -1e-4, -1e-300, 0.0, 1e-12, 0.25, 0.999, 2.0, 1e10])
P = np.array([0.0, 1e-300, 1e-20, 0.01, 0.3, 0.4999, 0.5, 0.75, 1 - 1e-12, 1.0])


def grid(points):
    """Every point with every (R, beta) pair: three columns."""
    return [np.repeat(points, len(R)), np.tile(R, len(points)), np.tile(BETA, len(points))]


def bits(v):
    return [struct.pack("<d", float(a)) for a in np.ravel(v)]


def test_values_equal_octaves(tmp_path):
    octave = required_path("KOLVAR_OCTAVE_CLI")
    modules = required_path("KOLVAR_OCTAVE_DIR")
    functions = required_path("KOLVAR_MATLAB_DIR")
    x, r, b = grid(X)
    p, rp, bp = grid(P)
    for name, v in {"x": x, "r": r, "b": b, "p": p, "rp": rp, "bp": bp}.items():
        v.astype("<f8").tofile(tmp_path / f"{name}.bin")
    load = "fid = fopen('{0}/{1}.bin'); {1} = fread(fid, Inf, 'double', 0, 'ieee-le'); fclose(fid);"
    script = tmp_path / "values.m"
    script.write_text("\n".join(
        [f"addpath('{modules}', '{functions}');"]
        + [load.format(tmp_path, n) for n in ("x", "r", "b", "p", "rp", "bp")]
        + ["h = @(v) strjoin(cellstr(num2hex(v(:)))', ' ');",
           "disp(['pdf ' h(ggdpdf(x, r, b))]);",
           "disp(['cdf ' h(ggdcdf(x, r, b))]);",
           "disp(['sf ' h(ggdcdf(x, r, b, 'upper'))]);",
           "disp(['ppf ' h(ggdinv(p, rp, bp))]);"]) + "\n")
    run = subprocess.run([str(octave), "--no-gui", "-q", str(script)], capture_output=True,
                         text=True, timeout=300)
    # num2hex writes the bits most significant first: reversed, little-endian bytes
    words = [l.split() for l in run.stdout.splitlines()]
    got = {w[0]: [bytes.fromhex(h)[::-1] for h in w[1:]] for w in words
           if w and w[0] in ("pdf", "cdf", "sf", "ppf")}
    assert run.returncode == 0 and len(got) == 4, run.stdout + run.stderr
    ggd = kolvar.ggd
    mine = {"pdf": ggd.pdf(x, r, b), "cdf": ggd.cdf(x, r, b), "sf": ggd.sf(x, r, b),
            "ppf": ggd.ppf(p, rp, bp)}
    for name, values in mine.items():
        at = (x, r, b) if name != "ppf" else (p, rp, bp)
        differ = [(at[0][i], at[1][i], at[2][i], values[i], struct.unpack("<d", o)[0])
                  for i, (m, o) in enumerate(zip(bits(values), got[name])) if m != o]
        assert len(got[name]) == len(values) and not differ, (name, differ[:5])
