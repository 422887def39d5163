"""The inputs kolvar and wkolvar take as Python users pass them: every accepted form
gives the numbers of the same values as a float64 array; every refused form raises
its exception with a message that begins with the function's name; no input is
changed, and nothing past the elements used is converted."""

import array
import subprocess
import sys
import warnings

import numpy as np
import pytest
from conftest import assert_same_fit

from kolvar import kolvar, wkolvar

rng = np.random.default_rng(7)
x64 = rng.laplace(0.0, 1.0, 240)
g64 = rng.uniform(0.5, 1.5, 240)


def misaligned(v):
    """v's values in a float64 array whose data start one byte off alignment."""
    return np.frombuffer(b"\0" + v.tobytes(), dtype=np.float64, offset=1)


def strided(v):
    """v's values, every other element of a buffer twice as long."""
    buf = np.zeros(2 * v.size)
    buf[::2] = v
    return buf[::2]


def matrix_row(v):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", PendingDeprecationWarning)
        return np.matrix(v)


def read_only(v):
    r = v.copy()
    r.setflags(write=False)
    return r


def forms(v):
    """(label, form, the float64 vector of the values it stands for) for the values v."""
    ints = np.round(10 * v)
    single = lambda t: np.asarray(v.astype(t), dtype=np.float64)  # noqa: E731
    return [
        ("list", v.tolist(), v),
        ("tuple", tuple(v), v),
        ("array.array", array.array("d", v), v),
        ("memoryview", memoryview(v), v),
        ("column", v.reshape(-1, 1), v),
        ("row", v.reshape(1, -1), v),
        ("1 x n x 1", v.reshape(1, -1, 1), v),
        ("Fortran column", np.asfortranarray(v.reshape(-1, 1)), v),
        ("np.matrix row", matrix_row(v), v),
        ("every other element", strided(v), v),
        ("reversed", v[::-1], v[::-1].copy()),
        ("column of a matrix", np.column_stack([v[::-1], v, v[::-1]])[:, 1], v),
        ("big-endian", v.astype(">f8"), v),
        ("misaligned", misaligned(v), v),
        ("read-only", read_only(v), v),
        ("float32", v.astype(np.float32), single(np.float32)),
        ("big-endian float32", v.astype(">f4"), single(np.float32)),
        ("float16", v.astype(np.float16), single(np.float16)),
        ("longdouble", v.astype(np.longdouble), v),
        ("int64", ints.astype(np.int64), ints),
        ("int8", ints.astype(np.int8), ints),
        ("uint16", np.abs(ints).astype(np.uint16), np.abs(ints)),
        ("list of ints", [int(i) for i in ints], ints),
        ("stride 0", np.broadcast_to(2.5, (7,)), np.full(7, 2.5)),
        ("Python float", 0.75, np.array([0.75])),
        ("numpy scalar", np.float32(1.5), np.array([1.5])),
        ("0-d array", np.array(3), np.array([3.0])),
    ]


X_FORMS = forms(x64)
G_FORMS = forms(g64)

# label, tol, the float it stands for
TOL_FORMS = [
    ("int 0", 0, 0.0),
    ("float32", np.float32(1e-6), float(np.float32(1e-6))),
    ("int64", np.int64(1), 1.0),
    ("0-d array", np.array(1e-9), 1e-9),
    ("uint8", np.uint8(0), 0.0),
]


@pytest.mark.parametrize("label, x, values", X_FORMS, ids=[c[0] for c in X_FORMS])
def test_accepted_samples(label, x, values):
    assert_same_fit(kolvar(x), kolvar(values), label)
    assert_same_fit(wkolvar(x), wkolvar(values), label)
    assert_same_fit(wkolvar(x, np.ones(values.size)), wkolvar(values), label)


@pytest.mark.parametrize("label, g, values", G_FORMS, ids=[c[0] for c in G_FORMS])
def test_accepted_weights(label, g, values):
    x = x64[: values.size]
    assert_same_fit(wkolvar(x, g), wkolvar(x, values), label)


@pytest.mark.parametrize("label, tol, value", TOL_FORMS, ids=[c[0] for c in TOL_FORMS])
def test_accepted_tolerances(label, tol, value):
    assert_same_fit(kolvar(x64, tol), kolvar(x64, value), label)
    assert_same_fit(wkolvar(x64, g64, tol), wkolvar(x64, g64, value), label)
    assert_same_fit(kolvar(x64, tol=tol), kolvar(x64, value), label)
    assert_same_fit(wkolvar(x64, tol=tol), wkolvar(x64, None, value), label)


# Rows and columns in either orientation, g longer than x.
def test_weights_of_any_orientation_and_longer():
    x = x64[:100]
    ref = wkolvar(x, g64[:100])
    for xs in (x, x.reshape(1, -1), x.reshape(-1, 1)):
        for gs in (g64, g64.reshape(1, -1), g64.reshape(-1, 1), g64.tolist()):
            assert_same_fit(wkolvar(xs, gs), ref, f"x {np.shape(xs)}, g {np.shape(gs)}")


def test_weights_past_the_samples_are_not_converted():
    # 2**40 weights of stride 0 (8 TiB as float64): only the first 100 are converted.
    g = np.broadcast_to(np.float32(1), (2**40,))
    assert_same_fit(wkolvar(x64[:100], g), wkolvar(x64[:100], np.ones(100)), "huge g")
    # A float32 g longer than x, with NaN after its 100 used weights.
    g = np.concatenate([g64[:100], [np.nan] * 50]).astype(np.float32)
    assert_same_fit(wkolvar(x64[:100], g), wkolvar(x64[:100], g[:100]), "float32 g")


# label, input, exception.  Each is refused as x and, in wkolvar, as g.
REFUSED_VECTORS = [
    ("empty list", [], ValueError),
    ("empty array", np.empty(0), ValueError),
    ("0 x 0", np.empty((0, 0)), ValueError),
    ("1 x 0", np.empty((1, 0)), ValueError),
    ("0 x 3", np.empty((0, 3)), ValueError),
    ("2 x 3", np.ones((2, 3)), ValueError),
    ("2 x 1 x 2", np.ones((2, 1, 2)), ValueError),
    ("nested lists", [[1.0, 2.0], [3.0, 4.0]], ValueError),
    ("ragged lists", [[1.0, 2.0], [3.0]], ValueError),
    ("complex", x64 + 0j, TypeError),
    ("complex scalar", 1j, TypeError),
    ("list with a complex", [1.0, 2j], TypeError),
    ("string", "1 2 3", TypeError),
    ("list of strings", ["1", "2"], TypeError),
    ("bytes", b"123", TypeError),
    ("None in a list", [1.0, None], TypeError),
    ("object array", np.array([1.0, 2.0], dtype=object), TypeError),
    ("booleans", np.array([True, False]), TypeError),
    ("dates", np.array(["2024-01-01"], dtype="datetime64[D]"), TypeError),
    ("dict", {1: 2.0}, TypeError),
    # The data of a masked array hold a sentinel or uninitialised memory where masked.
    ("masked sentinel", np.ma.masked_equal([1.0, -999.0, 2.0], -999.0), TypeError),
    ("masked_all", np.ma.masked_all(5), TypeError),
    ("masked, nothing masked", np.ma.masked_array([1.0, 2.0]), TypeError),
]
X_MESSAGE = {kolvar: "kolvar needs a real vector as input", wkolvar: "wkolvar needs a real vector x as input"}


@pytest.mark.parametrize("label, bad, error", REFUSED_VECTORS + [("None", None, TypeError)],
                         ids=[c[0] for c in REFUSED_VECTORS] + ["None"])
@pytest.mark.parametrize("fit", [kolvar, wkolvar], ids=["kolvar", "wkolvar"])
def test_refused_samples(fit, label, bad, error):
    with pytest.raises(error, match="^" + X_MESSAGE[fit]):
        fit(bad)
    with pytest.raises(error, match="^" + X_MESSAGE[fit]):  # x is checked before tol
        fit(bad, tol="bad")


@pytest.mark.parametrize("label, bad, error", REFUSED_VECTORS, ids=[c[0] for c in REFUSED_VECTORS])
def test_refused_weights(label, bad, error):
    with pytest.raises(error, match="^wkolvar needs a real vector g as input"):
        wkolvar(x64[:1], bad)
    with pytest.raises(error, match="^wkolvar needs a real vector g as input"):
        wkolvar(x64[:1], bad, "bad")  # g is checked before tol


def test_masked_arrays_say_how():
    with pytest.raises(TypeError, match=r"^kolvar needs a real vector as input \(x is a masked "
                                        r"array; pass its unmasked values, x\.compressed\(\)"):
        kolvar(np.ma.masked_all(5))
    with pytest.raises(TypeError, match=r"^wkolvar needs a real vector g as input \(g is a masked "
                                        r"array; pass its unmasked values, g\.compressed\(\)"):
        wkolvar(x64, np.ma.masked_less(g64, 1.0))


@pytest.mark.parametrize("g", [g64[:239], g64[:1], [1.0]], ids=["n-1", "1", "list of 1"])
def test_weights_shorter_than_samples(g):
    with pytest.raises(ValueError, match=r"^wkolvar: g must have at least as many elements as x\.$"):
        wkolvar(x64, g)


REFUSED_TOLERANCES = [
    ("string", "1e-6"),
    ("None", None),
    ("list", [1e-6]),
    ("1-element array", np.array([1e-6])),
    ("1 x 1 array", np.array([[1e-6]])),
    ("complex", 1e-6 + 0j),
    ("bool", True),
    ("numpy bool", np.bool_(False)),
    ("masked", np.ma.masked),
]


@pytest.mark.parametrize("label, tol", REFUSED_TOLERANCES, ids=[c[0] for c in REFUSED_TOLERANCES])
def test_refused_tolerances(label, tol):
    with pytest.raises(TypeError, match=r"^kolvar: tolerance must be a scalar \(kolvar\(x, tol\)\)"):
        kolvar(x64, tol)
    with pytest.raises(TypeError, match=r"^wkolvar: tolerance must be a scalar \(wkolvar\(x, g, tol\)\)"):
        wkolvar(x64, g64, tol)
    with pytest.raises(TypeError, match=r"^wkolvar: tolerance"):
        wkolvar(x64, tol=tol)


def test_more_samples_than_a_32_bit_count():
    # 2**31 samples of stride 0: refused before anything is converted or allocated.
    x = np.broadcast_to(1.0, (2**31,))
    with pytest.raises(ValueError, match=r"^kolvar: x has more than 2147483647 elements\.$"):
        kolvar(x)
    with pytest.raises(ValueError, match=r"^wkolvar: x has more than 2147483647 elements\.$"):
        wkolvar(x, x)


def test_inputs_unchanged():
    forms = [x64.copy(), x64.astype(">f8"), x64.astype(np.float32), strided(x64), x64.tolist()]
    before = [np.array(f, copy=True) for f in forms]
    for f in forms:
        kolvar(f)
        wkolvar(f)
        for g in forms:
            wkolvar(f, g)
    for f, b in zip(forms, before):
        assert np.array_equal(np.asarray(f), b) and np.asarray(f).dtype == b.dtype


# The working arrays cannot be had: MemoryError with the function's message, and the
# interpreter goes on.  Run in a child whose address space is capped just above what
# it holds when the call starts.
MEMORY_CHILD = """
import resource, numpy as np
from kolvar import kolvar, wkolvar
x = np.ones(50_000_000)
size = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (size + 200_000_000, resource.RLIM_INFINITY))
for fit, name in ((kolvar, "kolvar"), (wkolvar, "wkolvar")):
    try:
        fit(x)
    except MemoryError as e:
        assert str(e) == name + ": not enough memory for the working arrays.", str(e)
    else:
        raise SystemExit(name + " did not raise MemoryError")
assert kolvar([1.0, -2.0, 0.5])[0] > 0
print("ok")
"""


def test_memory_error():
    run = subprocess.run([sys.executable, "-c", MEMORY_CHILD], capture_output=True, text=True)
    assert run.returncode == 0 and run.stdout == "ok\n", run.stderr
