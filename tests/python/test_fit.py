"""kolvar and wkolvar give the command-line fitter's R and beta bit for bit: on the
example data and on small sets for each special path of the estimator."""

import numpy as np
import pytest
from conftest import assert_same_fit

from kolvar import kolvar, wkolvar

rng = np.random.default_rng(20240611)
uniform = rng.uniform(-0.5, 0.5, 400)  # no positive derivative below 20: R is the cap
laplace = rng.laplace(0.0, 1.0, 200)
# |x| = G**50 with G ~ Gamma(50): an exponential-power sample of exponent 0.02, whose
# root lies below the first trial exponent 0.05.
tiny_exponent = rng.choice([-1.0, 1.0], 300) * rng.gamma(50.0, 1.0, 300) ** 50
weights = rng.uniform(0.5, 1.5, 3000)


def with_value(x, i, v):
    y = x.copy()
    y[i] = v
    return y


# label, samples (an example file's name or numbers), tol
UNWEIGHTED = [
    ("normal example", "normal.txt", None),
    ("laplace example", "laplace.txt", None),
    ("normal example, tol 1e-6", "normal.txt", 1e-6),
    ("laplace example, tol 0", "laplace.txt", 0.0),
    ("uniform: the cap", uniform, None),
    ("one zero: adds nothing to the sums", with_value(laplace, 17, 0.0), None),
    ("one -0", with_value(laplace, 17, -0.0), None),
    ("all zeros: R = 20, beta inf", np.zeros(5), None),
    ("one NaN: R = 20, beta NaN", with_value(laplace, 3, np.nan), None),
    ("one inf: R = 20, beta 0", with_value(laplace, 3, -np.inf), None),
    ("root below 0.05", tiny_exponent, None),
    ("one sample", [-0.75], None),
]

# label, samples, weights, tol
WEIGHTED = [
    ("normal example", "normal.txt", weights, None),
    ("normal example, tol 1e-9", "normal.txt", weights, 1e-9),
    ("laplace with a zero weight", laplace, with_value(weights[:200], 5, 0.0), None),
    ("all zeros, weights: R = 20, beta inf", np.zeros(5), weights[:5], None),
    ("zero sample with weight 0", with_value(laplace, 5, 0.0), with_value(weights[:200], 5, 0.0), None),
    ("uniform, weights: the cap", uniform, weights[:400], None),
    ("root below 0.05, weights", tiny_exponent, weights[:300], None),
]


def data(x, examples):
    return examples / x if isinstance(x, str) else x


def load(x, examples):
    return np.loadtxt(examples / x) if isinstance(x, str) else np.asarray(x, dtype=np.float64)


@pytest.mark.parametrize("label, x, tol", UNWEIGHTED, ids=[c[0] for c in UNWEIGHTED])
def test_kolvar_equals_fitter(label, x, tol, examples, cli_fit):
    args = () if tol is None else (tol,)
    assert_same_fit(kolvar(load(x, examples), *args), cli_fit(data(x, examples), tol=tol), label)


@pytest.mark.parametrize("label, x, g, tol", WEIGHTED, ids=[c[0] for c in WEIGHTED])
def test_wkolvar_equals_fitter(label, x, g, tol, examples, cli_fit):
    xs = load(x, examples)
    args = () if tol is None else (tol,)
    assert_same_fit(wkolvar(xs, g, *args), cli_fit(data(x, examples), g, tol), label)


@pytest.mark.parametrize("x", ["normal.txt", "laplace.txt"])
def test_wkolvar_without_weights_gives_weight_one(x, examples, cli_fit):
    xs = load(x, examples)
    assert_same_fit(wkolvar(xs), cli_fit(examples / x, np.ones(xs.size)), x)


def test_wkolvar_reads_only_the_first_n_weights(examples, cli_fit):
    # The fitter is given exactly n weights; wkolvar gets more, and NaN after them.
    xs = load("laplace.txt", examples)[:1000]
    g = np.concatenate([weights[:1000], [np.nan, -1.0, np.inf]])
    assert_same_fit(wkolvar(xs, g), cli_fit(xs, weights[:1000]), "g longer than x")


def test_special_paths_reach_their_values():
    # The fitter agrees on these; here the values the estimator defines for them.
    assert kolvar(uniform)[0] == 20.0
    assert kolvar(np.zeros(5)) == (20.0, np.inf)
    R, beta = kolvar(with_value(laplace, 3, np.nan))
    assert R == 20.0 and np.isnan(beta)
    assert kolvar(with_value(laplace, 3, np.inf)) == (20.0, 0.0)
    assert 0 < kolvar(tiny_exponent)[0] < 0.05
