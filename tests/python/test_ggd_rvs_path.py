"""kolvar.ggd.rvs without scipy's generic argument handling: the same draws, shapes
and types as scipy's own rvs (rv_continuous.rvs over the same core draw) for every
form of call, and scipy's refusals where the direct path does not apply."""

import numpy as np
import pytest
from scipy import stats

import kolvar

ggd = kolvar.ggd

# (positional, keywords) of calls, size and parameters in the forms scipy takes
CALLS = [
    ((1.3, 1.7), {}),
    ((0.3,), {"beta": 2.0}),
    ((), {"R": 20.0, "beta": 0.5, "size": 5}),
    ((1.0, 1.0), {"size": (3, 4)}),
    ((np.array([0.5, 2.0]), 1.0), {"size": (3, 2)}),
    ((np.array([[0.5], [2.0]]), np.array([1.0, 3.0, 9.0])), {"size": (2, 3)}),
    ((1.0, np.float32(2.0)), {"size": np.int64(4)}),
    ((1.0, 1.0), {"size": 0}),
    ((2.0, 1.0, 0, 1), {"size": 3}),          # loc 0 and scale 1 given
]


@pytest.mark.parametrize("args, kwds", CALLS)
@pytest.mark.parametrize("generator", [np.random.default_rng, np.random.RandomState])
def test_same_draws_as_scipys_path(args, kwds, generator):
    direct = ggd.rvs(*args, **kwds, random_state=generator(4))
    generic = stats.rv_continuous.rvs(ggd, *args, **kwds, random_state=generator(4))
    assert type(direct) is type(generic)
    assert np.shape(direct) == np.shape(generic)
    np.testing.assert_array_equal(direct, generic)


def test_seeds_and_the_distributions_own_state():
    assert ggd.rvs(1.3, 1.7, size=4, random_state=9).tolist() == \
        stats.rv_continuous.rvs(ggd, 1.3, 1.7, size=4,
                                random_state=np.random.default_rng(9)).tolist()
    d = ggd(0.7, 2.0)
    d.random_state = np.random.default_rng(3)
    first = d.rvs(size=6)
    assert first.tolist() == ggd.rvs(0.7, 2.0, size=6, random_state=np.random.default_rng(3)).tolist()
    assert not np.array_equal(first, d.rvs(size=6))


@pytest.mark.parametrize("args, kwds, message", [
    ((-1.0, 1.0), {}, "Domain error in arguments"),
    ((1.0, np.array([1.0, 0.0])), {"size": 2}, "Domain error in arguments"),
    ((np.array([1.0, 2.0]), 1.0), {"size": 3}, "size does not match"),
    ((np.array([1.0, 2.0]), 1.0), {"size": -2}, "size does not match|negative"),
])
def test_scipys_refusals(args, kwds, message):
    with pytest.raises(ValueError, match=message):
        ggd.rvs(*args, **kwds, random_state=1)


def test_loc_and_scale_take_scipys_path():
    a = ggd.rvs(2.0, 1.0, loc=3.0, scale=2.0, size=5, random_state=np.random.default_rng(1))
    b = 3.0 + 2.0 * ggd.rvs(2.0, 1.0, size=5, random_state=np.random.default_rng(1))
    np.testing.assert_array_equal(a, b)
