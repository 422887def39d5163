"""The result of kolvar.fit carries the fitted distribution as kolvar.ggd and the
log-likelihood with the information criteria."""

import math

import numpy as np
import pytest

import kolvar


def test_the_fitted_distribution_and_the_criteria():
    x = kolvar.ggd.rvs(1.4, 0.8, size=3000, random_state=12)
    res = kolvar.fit(x)
    d = res.dist
    assert isinstance(d.dist, kolvar.ggd_gen) and d.args == (res.R, res.beta)
    t = np.linspace(-3, 3, 13)
    assert np.array_equal(d.cdf(t), kolvar.ggd.cdf(t, res.R, res.beta))
    # -nll is the sum of the log densities at the samples (each sample weighs 1)
    assert res.loglik == pytest.approx(np.sum(kolvar.ggd.logpdf(x, res.R, res.beta)), rel=1e-12)
    assert res.aic == 4 - 2 * res.loglik
    assert res.bic == 2 * math.log(3000) - 2 * res.loglik
    # weights count as observations
    w = np.full(x.size, 2.0)
    assert kolvar.fit(x, w).bic == pytest.approx(2 * math.log(6000) + 2 * kolvar.fit(x, w).nll)
