"""kolvar.ggd: the exponential-power distribution in the package's parameters (R, beta)
as a scipy.stats continuous distribution, on the C++ core's kernels."""

import copy
import functools
import math
import operator

import numpy as np
from scipy import stats
from scipy.stats._distn_infrastructure import _ShapeInfo, rv_continuous_frozen

from . import _core


def _columns(arrays, shape):
    """Each float64 array as the core takes it: itself where it holds one element, else
    the C-contiguous elements of its broadcast to shape."""
    return [a.reshape(1) if a.size == 1 else
            np.ascontiguousarray(np.broadcast_to(a, shape)).reshape(-1) for a in arrays]


def _kernel(kernel, *args):
    """kernel(*args) broadcast as numpy broadcasts: a float for a 0-d result."""
    args = [np.asarray(v, dtype=np.float64) for v in args]
    shape = np.broadcast_shapes(*(a.shape for a in args))
    out = kernel(*_columns(args, shape)).reshape(shape)
    return float(out) if out.ndim == 0 else out


def _law_kernel(kernel, R, beta):
    """kernel(R, beta), broadcast as _kernel does."""
    return _kernel(lambda _, r, b: kernel(r, b), 0.0, R, beta)


def _generators(random_state):
    """normal(out) and uniform(out), which fill a float64 array in place from
    random_state: numpy's Generator (standard_normal, random), or a RandomState."""
    if isinstance(random_state, np.random.Generator):
        return (lambda out: random_state.standard_normal(out=out),
                lambda out: random_state.random(out=out))

    def normal(out):
        out[...] = random_state.standard_normal(out.size)

    def uniform(out):
        out[...] = random_state.random_sample(out.size)

    return normal, uniform


@functools.lru_cache(maxsize=None)
def _fills_agree():
    """Whether the fills of numpy's C library linked into the core give the numbers of
    this process's numpy Generator (they may not when numpy changed after the build):
    then the core calls them directly, else it calls the Generator's methods."""
    R, beta = np.array([0.5, 3.0]).repeat(100), np.ones(1)
    direct, _ = _core.ggd_draw_bits(R, beta, R.size, np.random.default_rng(7).bit_generator)
    called, _ = _core.ggd_draw(R, beta, R.size, *_generators(np.random.default_rng(7)))
    return direct.tobytes() == called.tobytes()


def _draw(R, beta, shape, random_state):
    """Draws of the given shape for the float64 arrays R and beta (valid, their
    broadcast within shape) from random_state's normal and uniform numbers."""
    R, beta = _columns([R, beta], shape)
    count = math.prod(shape)
    if isinstance(random_state, np.random.Generator) and _fills_agree():
        x, drawn = _core.ggd_draw_bits(R, beta, count, random_state.bit_generator)
    else:
        x, drawn = _core.ggd_draw(R, beta, count, *_generators(random_state))
    if not drawn:
        raise RuntimeError("kolvar.ggd.rvs: the generator gave no accepted trial in 64 "
                           "rounds; it does not draw normal and uniform numbers.")
    return x.reshape(shape)


_PARAMETERS = ("R", "beta", "loc", "scale")
_IDENTITY = {"loc": 0.0, "scale": 1.0}  # the values that leave the law as it is


class ggd_gen(stats.rv_continuous):
    r"""The zero-centred exponential-power (generalized Gaussian) distribution.

    Its density, in the parameters of kolvar.fit, kolvar.kolvar and Octave's ggdpdf:

        p(x) = R * beta**(1/R) / (2 * Gamma(1/R)) * exp(-beta * |x|**R),

    with the exponent R > 0 and the rate beta > 0 (R = 2, beta = 1/2 is the standard
    normal; R = 1 the Laplace).  scipy.stats.gennorm(R, scale=beta**(-1/R)) is the same
    law.  As every scipy distribution it also takes loc and scale.

    Methods
    -------
    ggd(R, beta)       the frozen distribution; ggd.pdf(x, R, beta) and the other
                       methods take the parameters after the point
    pdf, logpdf, cdf, logcdf, sf, logsf, ppf, isf
    rvs(R, beta, size=None, random_state=None)
    mean, var, std, median, interval, stats, moment, entropy, support, expect
    fit(data, floc=0, fscale=1)   the maximum-likelihood (R, beta, 0, 1) of kolvar.fit;
                       scipy's generic fit with other options
    prob(a, b, R, beta)   F(b) - F(a) without cancellation

    Notes
    -----
    With a = 1/R and z = beta |x|^R (a gamma variate of shape a), F(x) = 1/2 + P(a, z)/2
    for x >= 0 and Q(a, z)/2 below, P and Q the regularized incomplete gamma functions;
    each tail is computed where it is small, its logarithm from ln Q(a, z) where it
    underflows, and the log density in closed form, ln p = ln(beta)/R - lnGamma(1 + a)
    - ln 2 - z.  The values are those of the C++ core, the same bits as Octave's
    ggdpdf, ggdcdf and ggdinv on the same doubles.  Where loc and scale are left out (or
    are 0 and 1) the methods call the core directly, without scipy's generic argument
    handling; with them they take scipy's generic path over the same kernels.

    The draws are Marsaglia and Tsang's gamma method run by the core on random_state's
    normal and uniform numbers (numpy's Generator.standard_normal and random), so that
    a seed reproduces them; an int seeds numpy.random.default_rng, None takes the
    distribution's random_state as in scipy.

    Examples
    --------
    >>> import kolvar
    >>> d = kolvar.ggd(1.5, 2.0)
    >>> d.cdf(0.0)
    0.5
    >>> x = d.rvs(size=1000, random_state=1)
    """

    def _shape_info(self):
        return [_ShapeInfo("R", False, (0, np.inf), (False, False)),
                _ShapeInfo("beta", False, (0, np.inf), (False, False))]

    def _argcheck(self, R, beta):
        return (R > 0) & (R < np.inf) & (beta > 0) & (beta < np.inf)

    def _stats(self, R, beta, moments="mv"):
        zero = np.zeros(np.broadcast_shapes(np.shape(R), np.shape(beta)))
        var = _law_kernel(_core.ggd_var, R, beta) if "v" in moments else None
        kurt = _law_kernel(_core.ggd_kurtosis, R, beta) if "k" in moments else None
        return zero, var, zero if "s" in moments else None, kurt

    def _munp(self, n, R, beta):
        return _law_kernel(lambda r, b: _core.ggd_moment(int(n), r, b), R, beta)

    def _entropy(self, R, beta):
        return _law_kernel(_core.ggd_entropy, R, beta)

    def _rvs(self, R, beta, size=None, random_state=None):
        shape = () if size is None else tuple(np.atleast_1d(size))
        return _draw(np.asarray(R, dtype=np.float64), np.asarray(beta, dtype=np.float64),
                     shape, random_state)

    def freeze(self, *args, **kwds):
        return ggd_frozen(self, *args, **kwds)

    def rvs(self, *args, **kwds):
        seed = kwds.get("random_state")
        if isinstance(seed, (int, np.integer)) and not isinstance(seed, bool):
            kwds["random_state"] = seed = np.random.default_rng(seed)
        draw = self._direct_draw(args, kwds)
        if draw is None:
            return super().rvs(*args, **kwds)
        x = _draw(*draw, self._random_state if seed is None else seed)
        return x[()] if x.ndim == 0 else x

    def _direct_draw(self, args, kwds):
        """(R, beta, shape) of a call of rvs that the core's draw takes without scipy's
        generic handling (some 10 us a call): valid R and beta, no loc or scale, a
        Generator or RandomState (or None), and a size that holds the broadcast of
        the parameters without dropping a leading dimension; else None."""
        rest = {k: v for k, v in kwds.items() if k not in ("size", "random_state")}
        law = self._law(args, rest)
        seed = kwds.get("random_state")
        if law is None or not (seed is None or isinstance(
                seed, (np.random.Generator, np.random.RandomState))):
            return None
        R, beta = (np.asarray(v, dtype=np.float64) for v in law)
        size = kwds.get("size")
        if size is None:
            if R.ndim or beta.ndim:
                return None
            shape = ()
        else:
            try:
                shape = tuple(operator.index(k) for k in np.atleast_1d(size))
                if min(shape, default=0) < 0 or max(R.ndim, beta.ndim) > len(shape) or \
                        np.broadcast_shapes(R.shape, beta.shape, shape) != shape:
                    return None
            except (TypeError, ValueError):  # scipy's path says what is wrong
                return None
        if R.ndim == beta.ndim == 0:  # on floats, the same rule costs a tenth
            valid = self._argcheck(float(R), float(beta))
        else:
            valid = self._argcheck(R, beta).all()
        return (R, beta, shape) if valid else None

    def fit(self, data, *args, **kwds):
        """scipy's fit; with floc=0 and fscale=1 fixed (and no other option), the
        maximum-likelihood R and beta of kolvar.fit, the root the core brackets and
        refines, as (R, beta, 0.0, 1.0)."""
        if not args and kwds.get("method", "MLE").upper() == "MLE" and \
                set(kwds) <= {"floc", "fscale", "method"} and \
                (kwds.get("floc"), kwds.get("fscale")) == (0, 1):
            from ._fit import fit

            res = fit(np.asarray(data, dtype=np.float64).reshape(-1))
            return res.R, res.beta, 0.0, 1.0
        return super().fit(data, *args, **kwds)

    def prob(self, a, b, *args, **kwds):
        """F(b) - F(a), the probability P(a < X <= b) for a <= b (its negative for
        a > b), without the cancellation of F(b) - F(a) where both are near 0 or 1:
        from the masses of the two sides of the centre, each tail where it is small.
        Takes R, beta, loc and scale as the other methods do."""
        law = self._law(args, kwds)
        if law is not None:
            return _kernel(_core.ggd_prob, a, b, *law)
        (R, beta), loc, scale = self._parse_args(*args, **kwds)
        scale = np.where(np.asarray(scale) > 0, scale, np.nan)
        return _kernel(_core.ggd_prob, (np.asarray(a) - loc) / scale,
                       (np.asarray(b) - loc) / scale, R, beta)

    # The direct path: (R, beta) without loc and scale (or with the scalars 0 and 1).
    def _law(self, args, kwds):
        """(R, beta) of a call that needs no loc or scale, else None (scipy's generic
        path then takes the call, and refuses it if it is wrong)."""
        if len(args) == 2 and not kwds:  # the common call: (R, beta)
            return args
        named = dict(zip(_PARAMETERS, args))
        if len(args) > len(_PARAMETERS) or set(named) & set(kwds):
            return None
        named.update(kwds)
        if not set(named) <= set(_PARAMETERS) or not {"R", "beta"} <= set(named):
            return None
        for name, default in _IDENTITY.items():
            v = named.get(name, default)
            if not (np.ndim(v) == 0 and v == default):
                return None
        return named["R"], named["beta"]


def _isf(q, R, beta):
    # the law is symmetric: P(X > x) = q at x = -ppf(q), exact in the far tail
    return -_core.ggd_ppf(q, R, beta)


# The methods of a point (or probability) x: the core's kernel of each.
_KERNELS = {"pdf": _core.ggd_pdf, "logpdf": _core.ggd_logpdf, "cdf": _core.ggd_cdf,
            "logcdf": _core.ggd_logcdf, "sf": _core.ggd_sf, "logsf": _core.ggd_logsf,
            "ppf": _core.ggd_ppf, "isf": _isf}


def _methods(name, kernel):
    """The private method _name, on the points and valid parameters that scipy's
    generic path has masked, and the public one, which calls the kernel directly where
    the call has no loc or scale, else takes the generic path."""
    generic = getattr(stats.rv_continuous, name)

    def private(self, x, R, beta):
        return _kernel(kernel, x, R, beta)

    def public(self, x, *args, **kwds):
        law = self._law(args, kwds)
        return generic(self, x, *args, **kwds) if law is None else _kernel(kernel, x, *law)

    public.__name__, public.__doc__ = name, generic.__doc__
    private.__name__ = "_" + name
    return private, public


for _name, _k in _KERNELS.items():
    _private, _public = _methods(_name, _k)
    setattr(ggd_gen, "_" + _name, _private)
    setattr(ggd_gen, _name, _public)
del _name, _k, _private, _public


class ggd_frozen(rv_continuous_frozen):
    """The distribution with fixed parameters, as ggd(R, beta) gives it: scipy's frozen
    distribution, whose family is a shallow copy of ggd (with its own random_state)
    instead of a new instance, which scipy builds at some 0.1 ms a call."""

    def __init__(self, dist, *args, **kwds):
        self.args = args
        self.kwds = kwds
        self.dist = copy.copy(dist)
        shapes, _, _ = self.dist._parse_args(*args, **kwds)
        self.a, self.b = self.dist._get_support(*shapes)

    def prob(self, a, b):
        """F(b) - F(a) without cancellation (ggd.prob)."""
        return self.dist.prob(a, b, *self.args, **self.kwds)


ggd = ggd_gen(name="ggd", shapes="R, beta")
