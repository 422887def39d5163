"""kolvar.fit and kolvar.nll give the numbers of Octave's ggdfit and ggdlike on the
same doubles, bit for bit: every front end calls the same core.  Octave runs the
built modules (KOLVAR_OCTAVE_DIR) and the function files of matlab/
(KOLVAR_MATLAB_DIR) with KOLVAR_OCTAVE_CLI; CTest sets all three when the Octave
part is on."""

import struct
import subprocess
import warnings

import numpy as np
import pytest
from conftest import required_path

import kolvar

rng = np.random.default_rng(9)
x = rng.laplace(0.0, 1.0, 2000)
w = rng.integers(0, 4, 2000).astype(np.float64)
q = np.round(2 * x) / 2
c = np.abs(x) >= 3.0
xc = np.where(c, np.sign(x) * 3.0, x)
qc = np.where(c, np.sign(q) * 3.0, q)

# label, x, weights, censored, resolution, alpha
CASES = [
    ("exact", x, None, None, None, 0.05),
    ("exact, alpha 0.01", x, None, None, None, 0.01),
    ("weights", x, w, None, None, 0.05),
    ("cells", q, None, None, 0.5, 0.05),
    ("censored", xc, None, c, None, 0.05),
    ("cells, censored, weights", qc, w, c, 0.5, 0.05),
]


@pytest.fixture(scope="module")
def octave_results(tmp_path_factory):
    """Per case: [R beta] and pci(:) from ggdfit, and nlogL and avar(:) from ggdlike
    at [R beta], read back from their bit patterns.  The data reach Octave as raw
    little-endian doubles."""
    octave = required_path("KOLVAR_OCTAVE_CLI")
    modules = required_path("KOLVAR_OCTAVE_DIR")
    functions = required_path("KOLVAR_MATLAB_DIR")
    folder = tmp_path_factory.mktemp("octave")

    def array(v, name):
        path = folder / f"{name}.bin"
        np.asarray(v, dtype="<f8").tofile(path)
        return f"load_doubles('{path}')"

    lines = ["1;",
             "function v = load_doubles(path)",
             "  fid = fopen(path, 'r'); v = fread(fid, Inf, 'double', 0, 'ieee-le'); fclose(fid);",
             "end",
             f"addpath('{modules}', '{functions}'); warning('off', 'all');",
             "h = @(v) strjoin(cellstr(num2hex(v(:)))', ' ');"]
    for k, (label, xs, ws, cs, delta, alpha) in enumerate(CASES):
        args = [array(xs, f"x{k}"), "[]" if cs is None else array(cs, f"c{k}"),
                "[]" if ws is None else array(ws, f"w{k}")]
        tail = "" if delta is None else f", 'Resolution', {delta!r}"
        lines.append(f"x = {args[0]}; c = {args[1]}; w = {args[2]};")
        lines.append(f"[p, ci] = ggdfit(x, {alpha!r}, c, w{tail});")
        lines.append(f"[v, av] = ggdlike(p, x, c, w{tail});")
        lines.append("disp(['case ' h([p(:); ci(:); v; av(:)])]);")
    script = folder / "agreement.m"
    script.write_text("\n".join(lines) + "\n")
    run = subprocess.run([str(octave), "--no-gui", "-q", str(script)],
                         capture_output=True, text=True, timeout=300)
    rows = [l.split()[1:] for l in run.stdout.splitlines() if l.startswith("case ")]
    assert run.returncode == 0 and len(rows) == len(CASES), run.stdout + run.stderr
    return {case[0]: [struct.unpack(">d", bytes.fromhex(b))[0] for b in row]
            for case, row in zip(CASES, rows)}


@pytest.mark.parametrize("label, xs, ws, cs, delta, alpha", CASES, ids=[c[0] for c in CASES])
def test_fit_and_nll_equal_octave(label, xs, ws, cs, delta, alpha, octave_results):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", UserWarning)
        res = kolvar.fit(xs, ws, censored=cs, resolution=delta, alpha=alpha)
    value, cov = kolvar.nll((res.R, res.beta), xs, ws, censored=cs, resolution=delta)
    # Octave's ci(:) and avar(:) run down the columns.
    ours = [res.R, res.beta, *res.ci.T.reshape(-1), value, *cov.T.reshape(-1)]
    theirs = octave_results[label]
    assert [v.hex() for v in ours] == [v.hex() for v in theirs], label
