"""The arguments kolvar.fit and kolvar.nll take: every accepted form gives the
numbers of the same values as float64 arrays; every refused form raises its
exception with a message that begins "kolvar.fit:" or "kolvar.nll:"; nothing is
changed."""

import array
import subprocess
import sys
import warnings

import numpy as np
import pytest
from conftest import assert_same_fit

import kolvar
from kolvar import fit, nll

rng = np.random.default_rng(8)
x64 = rng.laplace(0.0, 1.0, 120)
w64 = rng.uniform(0.5, 1.5, 120)
c64 = np.abs(x64) > 2.0
PARAMS = (1.1, 0.9)


def numbers(res):
    return (res.R, res.beta)


# label, x, the float64 values it stands for (fitted as a flat array)
X_FORMS = [
    ("list", x64.tolist(), x64),
    ("tuple", tuple(x64), x64),
    ("array.array", array.array("d", x64), x64),
    ("column", x64.reshape(-1, 1), x64),
    ("row", x64.reshape(1, -1), x64),
    ("matrix 12 x 10", x64.reshape(12, 10), x64),
    ("Fortran 12 x 10", np.asfortranarray(x64.reshape(12, 10)), x64),
    ("every other element", np.repeat(x64, 2)[::2], x64),
    ("big-endian", x64.astype(">f8"), x64),
    ("float32", x64.astype(np.float32), x64.astype(np.float32).astype(np.float64)),
    ("int16", np.round(10 * x64).astype(np.int16), np.round(10 * x64)),
    ("scalar", 0.75, np.array([0.75])),
]


@pytest.mark.filterwarnings("ignore::kolvar.ZerosWarning", "ignore::kolvar.CapWarning")
@pytest.mark.parametrize("label, x, values", X_FORMS, ids=[c[0] for c in X_FORMS])
def test_accepted_samples(label, x, values):
    assert_same_fit(numbers(fit(x)), numbers(fit(values)), label)
    assert nll(PARAMS, x)[0] == nll(PARAMS, values)[0]


def test_accepted_weights_and_marks():
    x2 = x64.reshape(12, 10)
    w32 = w64.astype(np.float32)
    for label, x, w, c, values in [
        ("lists", x64, w64.tolist(), c64.tolist(), (w64, c64)),
        ("of x's shape", x2, w64.reshape(12, 10), c64.reshape(12, 10), (w64, c64)),
        ("float32 weights, 0/1 ints", x64, w32, c64.astype(np.int8), (w32.astype(float), c64)),
        ("0.0/1.0 floats", x64, w64, c64.astype(np.float64), (w64, c64)),
    ]:
        expected = fit(x64, values[0], censored=values[1])
        assert_same_fit(numbers(fit(x, w, censored=c)), numbers(expected), label)
    counts = np.round(3 * w64).astype(np.uint8)
    assert_same_fit(numbers(fit(x64, counts)), numbers(fit(x64, counts.astype(float))), "counts")
    # Resolution and alpha as any real scalar.
    for delta in (1, np.float32(0.5), np.array(0.5)):
        assert fit(x64, resolution=delta).R == fit(x64, resolution=float(delta)).R
    assert fit(x64, alpha=np.float64(0.1)).ci.tolist() == fit(x64, alpha=0.1).ci.tolist()


def test_params_forms():
    ref = nll(PARAMS, x64)
    for p in ([1.1, 0.9], np.array(PARAMS), np.array([PARAMS]), np.array(PARAMS).reshape(2, 1),
              np.array(PARAMS, ">f8"), (np.float64(1.1), np.array(0.9))):
        value, cov = nll(p, x64)
        assert value == ref[0] and np.array_equal(cov, ref[1]), p


STRIDE_0 = np.broadcast_to(1.0, (2**31,))

# label, keyword arguments (x first), exception type, message after the prefix.
# Each is refused by fit and by nll, with its prefix, unless marked fit only.
REFUSED = [
    ("x None", {"x": None}, TypeError, "x must be an array of real numbers"),
    ("x string", {"x": "1 2"}, TypeError, "x must be an array of real numbers"),
    ("x complex", {"x": x64 + 1j}, TypeError, "x must be an array of real numbers"),
    ("x booleans", {"x": x64 > 0}, TypeError, "x must be an array of real numbers"),
    ("x objects", {"x": np.array([1.0, "a"], dtype=object)}, TypeError, "x must be an array"),
    ("x ragged", {"x": [[1.0, 2.0], [3.0]]}, ValueError, "x must be an array of real numbers"),
    ("x masked", {"x": np.ma.masked_equal([1.0, -999.0, 2.0], -999.0)}, TypeError,
     r"x must be .*masked array; .*x\.compressed\(\)"),
    ("x masked_all", {"x": np.ma.masked_all(5)}, TypeError, "x must be .*masked array"),
    ("x 2**31 elements", {"x": STRIDE_0}, ValueError, "more than 2147483647 observations"),
    ("weights of another shape", {"x": x64, "weights": w64[:-1]}, ValueError,
     r"the frequencies must have the shape of x, one per observation \(weights of shape "
     r"\(119,\), x of shape \(120,\)\)"),
    ("weights a column", {"x": x64, "weights": w64.reshape(-1, 1)}, ValueError,
     "the frequencies must have the shape of x"),
    ("weights negative", {"x": x64, "weights": np.r_[w64[:5], -1.0, w64[6:]]}, ValueError,
     r"frequencies must be finite and non-negative \(weights\[5\] = -1\.0\)"),
    ("weights NaN", {"x": x64, "weights": np.r_[np.nan, w64[1:]]}, ValueError,
     r"frequencies must be finite and non-negative \(weights\[0\] = nan\)"),
    ("weights inf", {"x": x64.reshape(12, 10), "weights": np.r_[w64[:13], np.inf, w64[14:]].reshape(12, 10)},
     ValueError, r"frequencies must be finite and non-negative \(weights\[1, 3\] = inf\)"),
    ("weights all 0", {"x": x64, "weights": 0 * w64}, ValueError,
     "the weights sum to 0, so they weigh nothing"),
    ("weights booleans", {"x": x64, "weights": w64 > 1}, TypeError, "weights must be an array of real"),
    ("weights complex", {"x": x64, "weights": w64 + 0j}, TypeError, "weights must be an array of real"),
    ("weights masked", {"x": x64, "weights": np.ma.masked_less(w64, 0.6)}, TypeError,
     r"weights must be .*masked array; .*weights\.compressed\(\)"),
    ("censored of another shape", {"x": x64, "censored": c64[1:]}, ValueError,
     "the censoring marks must have the shape of x"),
    ("censored 2", {"x": x64, "censored": np.r_[2, np.zeros(119)]}, ValueError,
     r"censoring marks are 0 \(exact\) or 1 .*\(censored\[0\] = 2\.0\)"),
    ("censored 0.5", {"x": x64, "censored": np.r_[0.5, np.zeros(119)]}, ValueError,
     "censoring marks are 0"),
    ("censored NaN", {"x": x64, "censored": np.r_[np.nan, np.zeros(119)]}, ValueError,
     "censoring marks are 0"),
    ("censored strings", {"x": x64[:2], "censored": ["yes", "no"]}, TypeError,
     "censored must be an array of booleans or 0/1 values"),
    ("censored masked", {"x": x64, "censored": np.ma.masked_array(c64)}, TypeError,
     "censored must be .*masked array"),
    ("resolution 0", {"x": x64, "resolution": 0}, ValueError,
     r"the resolution must be a positive finite number, .* \(resolution = 0\.0\)"),
    ("resolution negative", {"x": x64, "resolution": -0.5}, ValueError, "the resolution must be a positive"),
    ("resolution NaN", {"x": x64, "resolution": np.nan}, ValueError, "the resolution must be a positive"),
    ("resolution inf", {"x": x64, "resolution": np.inf}, ValueError, "the resolution must be a positive"),
    ("resolution string", {"x": x64, "resolution": "0.5"}, TypeError,
     "resolution must be a positive finite number .*, not str"),
    ("resolution bool", {"x": x64, "resolution": True}, TypeError, "resolution must be a positive"),
    ("resolution list", {"x": x64, "resolution": [0.5]}, TypeError, "resolution must be a positive"),
    ("resolution complex", {"x": x64, "resolution": 0.5j}, TypeError, "resolution must be a positive"),
    ("resolution 10**400", {"x": x64, "resolution": 10**400}, ValueError,
     "resolution must be .*, not an int beyond the float64 range"),
]
FIT_ONLY = [
    ("x empty", {"x": []}, ValueError, "x is empty"),
    ("x 0 x 3", {"x": np.empty((0, 3))}, ValueError, "x is empty"),
    ("x NaN", {"x": np.r_[x64[:3], np.nan]}, ValueError,
     r"the observations to fit must be finite; leave out NaN and Inf \(x\[3\] = nan\)"),
    ("x inf", {"x": [[1.0, 2.0], [-np.inf, 0.5]]}, ValueError, r"the observations .* \(x\[1, 0\] = -inf\)"),
    ("alpha 0", {"x": x64, "alpha": 0}, ValueError,
     r"alpha must be a number between 0 and 1, e\.g\. 0\.05 for 95 % bounds \(alpha = 0\.0\)"),
    ("alpha 1", {"x": x64, "alpha": 1.0}, ValueError, "alpha must be a number between 0 and 1"),
    ("alpha NaN", {"x": x64, "alpha": np.nan}, ValueError, "alpha must be a number between 0 and 1"),
    ("alpha None", {"x": x64, "alpha": None}, TypeError, "alpha must be a number between 0 and 1, not NoneType"),
    ("alpha string", {"x": x64, "alpha": "0.05"}, TypeError, "alpha must be a number"),
    ("alpha bool", {"x": x64, "alpha": False}, TypeError, "alpha must be a number"),
]
NLL_ONLY = [
    ("params 3 numbers", {"params": (1.0, 2.0, 3.0)}, ValueError,
     r"params must be two real numbers \(R, beta\), not of shape \(3,\)"),
    ("params 1 number", {"params": 2.0}, ValueError, "params must be two real numbers"),
    ("params 2 x 2", {"params": np.ones((2, 2))}, ValueError, "params must be two real numbers"),
    ("params None", {"params": None}, TypeError, "params must be two real numbers"),
    ("params strings", {"params": ("2", "1")}, TypeError, "params must be two real numbers"),
    ("params complex", {"params": (2j, 1)}, TypeError, "params must be two real numbers"),
    ("params booleans", {"params": (True, True)}, TypeError, "params must be two real numbers"),
    ("params masked", {"params": np.ma.masked_array([1.0, 2.0], [0, 1])}, TypeError,
     "params must be .*masked array"),
]


def call(function, kwargs):
    kwargs = dict(kwargs)
    if function is nll:
        params = kwargs.pop("params", PARAMS)
        return nll(params, kwargs.pop("x", x64), **kwargs)
    return fit(kwargs.pop("x"), **kwargs)


CASES = ([(fit, *c) for c in REFUSED + FIT_ONLY] + [(nll, *c) for c in REFUSED + NLL_ONLY])


@pytest.mark.parametrize("function, label, kwargs, error, message", CASES,
                         ids=[f"{c[0].__name__}: {c[1]}" for c in CASES])
def test_refused(function, label, kwargs, error, message):
    with pytest.raises(error, match=rf"^kolvar\.{function.__name__}: {message}"):
        call(function, kwargs)


def test_refused_in_the_order_of_the_arguments():
    # The types first, then the core's rules in its order: x, marks, weights, the
    # resolution, alpha (refusal_table.txt has every front end agree on it).
    bad = {"weights": [-1.0], "censored": [2], "resolution": -1.0}
    with pytest.raises(TypeError, match=r"^kolvar\.fit: x"):
        fit("x", alpha=2, **bad)
    with pytest.raises(ValueError, match=r"^kolvar\.fit: censoring marks"):
        fit([1.0], alpha=2, **bad)
    with pytest.raises(ValueError, match=r"^kolvar\.fit: frequencies"):
        fit([1.0], [-1.0], resolution=-1.0, alpha=2)
    with pytest.raises(ValueError, match=r"^kolvar\.fit: the resolution"):
        fit([1.0], resolution=-1.0, alpha=2)
    with pytest.raises(TypeError, match=r"^kolvar\.nll: params"):
        nll("p", "x")


def test_keyword_only():
    with pytest.raises(TypeError, match=r"fit\(\) takes"):
        fit(x64, w64, c64)
    with pytest.raises(TypeError, match=r"nll\(\) takes"):
        nll(PARAMS, x64, w64, c64)


def test_inputs_unchanged():
    x, w, c = x64.reshape(12, 10).astype(">f8"), w64.astype(np.float32), c64.astype(np.int8)
    before = [a.copy() for a in (x, w, c)]
    fit(x, w.reshape(12, 10), censored=c.reshape(12, 10), resolution=0.5)
    nll(PARAMS, x, w.reshape(12, 10), censored=c.reshape(12, 10))
    for a, b in zip((x, w, c), before):
        assert np.array_equal(a, b) and a.dtype == b.dtype


# A sequence too long to convert, and working memory that cannot be had: MemoryError
# with the function's message, and the interpreter goes on.  Run in a child whose
# address space is capped just above what it holds when the calls start.
MEMORY_CHILD = """
import resource, numpy as np
import kolvar
class Huge:
    def __len__(self): return 2**62
    def __getitem__(self, i): raise IndexError
x = np.random.default_rng(1).standard_normal(20_000_000)
size = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (size + 100_000_000, resource.RLIM_INFINITY))
for name, call in [("kolvar.fit", lambda: kolvar.fit(x)),  # kolvar's 2 doubles a sample
                   ("kolvar.fit", lambda: kolvar.fit(Huge())),
                   ("kolvar.nll", lambda: kolvar.nll((1.0, 1.0), Huge())),
                   ("kolvar", lambda: kolvar.kolvar(Huge())),
                   ("wkolvar", lambda: kolvar.wkolvar([1.0], Huge()))]:
    try:
        call()
    except MemoryError as e:
        assert str(e) == name + ": not enough memory for the working arrays.", str(e)
    else:
        raise SystemExit(name + " did not raise MemoryError")
assert kolvar.fit([1.0, -2.0, 0.5, 0.25]).R > 0
print("ok")
"""


def test_memory_error():
    run = subprocess.run([sys.executable, "-c", MEMORY_CHILD], capture_output=True, text=True)
    assert run.returncode == 0 and run.stdout == "ok\n", run.stderr


# Valid calls whose sums overflow in doubles: the package checks no value in numpy,
# so no numpy warning (overflow in a reduction) escapes, and the scale of a rate
# beyond the doubles is 0 or inf, not an OverflowError of Python's pow.
@pytest.mark.parametrize("x", [[1e308, 1.5e308, -1e308, 5.0], [5e-324, 1e308, 2.0],
                               np.float32([3e38, -3e38, 1.0])],
                         ids=["near the largest", "both ends", "float32 near its largest"])
def test_no_warning_from_a_valid_call(x):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        warnings.simplefilter("ignore", kolvar.CapWarning)  # the fit's own, of few samples
        res = fit(x)
        fit(x, np.full(len(x), 1e308), censored=np.r_[np.zeros(len(x) - 1), 1.0])
        nll(PARAMS, x)
    assert res.status == "interior"
    assert kolvar._fit._scale(1e-5, 1e-10) == np.inf


def test_wkolvar_refuses_weights_that_weigh_nothing():
    # as the command line refuses them; the module wkolvar answers with NaN or the cap
    for g, message in (([1.0, np.nan, 1.0], r"weights must be finite \(g\[1\] = nan\)"),
                       ([1.0, 2.0, -np.inf], r"weights must be finite \(g\[2\] = -inf\)"),
                       ([0.0, -0.0, 0.0], "the weights sum to 0, so they weigh nothing"),
                       ([1e300, -1e300, 0.0], "the weights sum to 0")):
        with pytest.raises(ValueError, match=rf"^wkolvar: {message}"):
            kolvar.wkolvar([1.0, 2.0, 3.0], g)
    # only the first n weights count: a NaN after them is never read
    assert kolvar.wkolvar([1.0, 2.0], [1.0, 1.0, np.nan]) == kolvar.wkolvar([1.0, 2.0], [1.0, 1.0])
