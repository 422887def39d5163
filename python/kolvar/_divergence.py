"""kolvar.kl_divergence: the Kullback-Leibler divergence of two exponential-power laws."""

import numpy as np


def _law(d, name):
    """(R, beta) of a frozen kolvar.ggd, its scale folded into beta (beta scale**-R)."""
    from ._ggd import ggd_frozen
    if not isinstance(d, ggd_frozen):
        raise TypeError(f"kolvar.kl_divergence: {name} must be a frozen kolvar.ggd, e.g. "
                        f"kolvar.ggd(1.5, 2.0), not {type(d).__name__}")
    (R, beta), loc, scale = d.dist._parse_args(*d.args, **d.kwds)
    R, beta, loc, scale = (np.asarray(v, dtype=np.float64) for v in (R, beta, loc, scale))
    if np.any(loc != 0):
        raise ValueError(f"kolvar.kl_divergence: {name} has loc {loc}; the closed form is "
                         "that of two zero-centred laws")
    return R, beta * scale ** -R if np.any(scale != 1) else beta


def kl_divergence(p, q, *, symmetric=False):
    r"""The Kullback-Leibler divergence KL(p || q) of two exponential-power laws.

    Parameters
    ----------
    p, q : frozen kolvar.ggd
        The laws, e.g. ``kolvar.ggd(R, beta)``; their parameters may be arrays, which
        broadcast.  A scale other than 1 is folded into beta; loc must be 0.
    symmetric : bool, optional
        False (default): KL(p || q).  True: the symmetric sum KL(p || q) + KL(q || p)
        (Jeffreys' divergence).

    Returns
    -------
    float or ndarray
        The divergence in nats, >= 0, exactly 0 where p and q are one law; NaN where a
        parameter is not valid.

    Raises
    ------
    TypeError
        p or q is not a frozen kolvar.ggd.
    ValueError
        p or q has a loc other than 0.

    Notes
    -----
    With ln p(x) = C_p - beta_p |x|^R_p, C = ln(beta)/R - lnGamma(1 + 1/R) - ln 2, and
    E_p |X|^R_q = Gamma((R_q + 1)/R_p) / Gamma(1/R_p) * beta_p^(-R_q/R_p),

        KL(p || q) = C_p - C_q - 1/R_p + beta_q E_p |X|^R_q,

    formed by the C++ core from logarithms and lnGamma (the same numbers as Octave's
    ggdkl), to about 1e-12 relative against numerical integration.  The entropy of each
    law is ``kolvar.ggd(R, beta).entropy()``.

    Examples
    --------
    >>> import kolvar
    >>> round(kolvar.kl_divergence(kolvar.ggd(2, 0.5), kolvar.ggd(1, 1)), 6)
    0.072093
    >>> kolvar.kl_divergence(kolvar.ggd(1.3, 2.0), kolvar.ggd(1.3, 2.0))
    0.0
    """
    from . import _core
    from ._ggd import _kernel
    Rp, bp = _law(p, "p")
    Rq, bq = _law(q, "q")
    d = _kernel(_core.ggd_kl, Rp, bp, Rq, bq)
    return d + _kernel(_core.ggd_kl, Rq, bq, Rp, bp) if symmetric else d
