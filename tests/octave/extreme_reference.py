#!/usr/bin/python3
"""Reference values for fit_extremes_test.m: the negative log-likelihood of the
exponential-power density and avar, the inverse of its Hessian in (R, beta), at
extreme parameters, steps and frequencies, by mpmath at 60 digits.

Each observation contributes freq * -log(L): L the density for an exact value,
F(x + delta/2) - F(x - delta/2) for the cell of a grid of step delta, and
P(|X| >= |x| - delta/2, sign of x) for a censored one (delta = 0: exact).  With
P and Q the regularized lower and upper incomplete gamma functions, a cell
[lo, hi] with 0 <= lo is (Q(1/R, beta*lo^R) - Q(1/R, beta*hi^R))/2, taken by
mpmath as one integral between the two points at 400 digits (exact edges, no
digit lost to the difference), one that holds 0 is (P(1/R, beta*|lo|^R) +
P(1/R, beta*hi^R))/2, and the tail beyond t >= 0 is Q(1/R, beta*t^R)/2.  The Hessian of exact observations is in closed form (its inverse at 2000 digits); that of
cells and tails by central differences at 120 digits.

Prints the rows of the table in the test: R beta delta, then x, censoring and
freq as Octave vectors, then nlogL and the four entries of avar (by columns) in
%.17g; Inf where the value is beyond the doubles.
"""
import mpmath as mp

mp.mp.dps = 60

def log_pdf(x, R, beta):
    return mp.log(R) + mp.log(beta) / R - mp.log(2) - mp.loggamma(1 / R) - beta * abs(x) ** R

def upper_tail(t, R, beta):
    # P(X >= t) for t >= 0: half the regularized upper incomplete gamma function
    return mp.gammainc(1 / R, beta * t ** R, mp.inf, regularized=True) / 2

def cell(x, delta, R, beta):
    # F(x + delta/2) - F(x - delta/2) as one incomplete gamma function between the
    # two edges (mirrored onto the positive side), or the two central masses of a
    # cell that holds 0; at 400 digits, so that the edges of a cell of 5e-324 are
    # exact and the difference keeps 60 digits
    with mp.workdps(400):
        lo, hi = x - delta / 2, x + delta / 2
        if hi <= 0:
            lo, hi = -hi, -lo
        a = 1 / R
        if lo < 0:
            p = mp.gammainc(a, 0, beta * (-lo) ** R, regularized=True)
            q = mp.gammainc(a, 0, beta * hi ** R, regularized=True)
            return (p + q) / 2
        return mp.gammainc(a, beta * lo ** R, beta * hi ** R, regularized=True) / 2

def log_contribution(x, c, delta, R, beta):
    if c:
        return mp.log(upper_tail(max(abs(x) - delta / 2, 0), R, beta))
    if delta == 0:
        return log_pdf(x, R, beta)
    return mp.log(cell(x, delta, R, beta))

def nll(obs, R, beta):
    x, c, f, delta = obs
    return -mp.fsum(fi * log_contribution(xi, ci, delta, R, beta)
                    for xi, ci, fi in zip(x, c, f) if fi > 0)

def hessian_exact(obs, R, beta):
    # At R = 5e-324 the terms of the determinant reach R^-5 and cancel down to
    # far smaller ones: 2000 digits resolve them.
    with mp.workdps(2000):
        return mp.inverse(hessian_exact_terms(obs, R, beta))

def hessian_exact_terms(obs, R, beta):
    x, _, f, _ = obs
    N = mp.fsum(f)
    a = 1 / R
    lx = [mp.log(abs(v)) if v != 0 else 0 for v in x]
    s1 = mp.fsum(fi * abs(xi) ** R * li for xi, fi, li in zip(x, f, lx))
    s2 = mp.fsum(fi * abs(xi) ** R * li ** 2 for xi, fi, li in zip(x, f, lx))
    hrr = (N / R ** 2 - 2 * N * mp.log(beta) / R ** 3
           + N * (2 * mp.psi(0, a) / R ** 3 + mp.psi(1, a) / R ** 4) + beta * s2)
    hrb = N / (R ** 2 * beta) + s1
    hbb = N / (R * beta ** 2)
    return mp.matrix([[hrr, hrb], [hrb, hbb]])

def hessian_numerical(obs, R, beta):
    # central differences of steps 1e-20 R and 1e-20 beta at 120 digits: the
    # truncation errs by about 1e-40, the rounding by about 1e-80
    with mp.workdps(120):
        hR, hb = R * mp.mpf('1e-20'), beta * mp.mpf('1e-20')
        g = lambda i, j: nll(obs, R + i * hR, beta + j * hb)
        g0 = g(0, 0)
        hrr = (g(1, 0) - 2 * g0 + g(-1, 0)) / hR ** 2
        hbb = (g(0, 1) - 2 * g0 + g(0, -1)) / hb ** 2
        hrb = (g(1, 1) - g(1, -1) - g(-1, 1) + g(-1, -1)) / (4 * hR * hb)
        return mp.matrix([[hrr, hrb], [hrb, hbb]]) ** -1

def text(v):
    # the double nearest v, Inf beyond the largest double
    if abs(v) > mp.mpf('1.7976931348623157e308') * (1 + mp.mpf(2) ** -54):
        return '-Inf' if v < 0 else 'Inf'
    return '%.17g' % float(v)

def vector(v):
    return '[' + ' '.join('%.17g' % float(e) for e in v) + ']'

# R, beta, delta, x, censoring, freq (all exact doubles)
cases = [
    (1e-12, 1.0, 0.0, [0.5, 2.0], [0, 0], [1, 1]),
    (5e-324, 1.0, 0.0, [0.5, 2.0], [0, 0], [1, 1]),
    (0.05, 1e300, 0.0, [0.5, -2.0, 3.0], [0, 0, 0], [1, 1, 1]),
    (2.0, 5e-324, 0.0, [0.5, 2.0], [0, 0], [1, 1]),
    (2.0, 1e308, 0.0, [0.5, 2.0], [0, 0], [1, 1]),
    (20.0, 1.0, 0.0, [0.0, 0.25, -1.0], [0, 0, 0], [1, 2, 3]),
    (1e12, 1.0, 0.0, [0.5, -1.0], [0, 0], [1, 1]),
    (2.0, 0.5, 1e-300, [0.0, 1.0, -3.0], [0, 0, 0], [1, 1, 1]),
    (2.0, 0.5, 5e-324, [1.0, -3.0], [0, 0], [1, 1]),
    (2.0, 0.5, 1.0, [0.0, 1.0, -3.0, 40.0], [0, 0, 0, 0], [5, 3, 2, 1]),
    (2.0, 0.5, 0.0, [3.0, -40.0, 1.0], [1, 1, 0], [1, 1, 1]),
    (0.5, 2.0, 0.5, [3.0, -40.0, 1.0], [1, 1, 0], [1, 2, 1]),
    (1.0, 1.0, 0.0, [0.5, -2.0], [0, 0], [1e308, 1e308]),
    (1.0, 1.0, 0.0, [0.5, -2.0], [0, 0], [5e-324, 1e-300]),
]

for R, beta, delta, x, c, f in cases:
    R, beta, delta = mp.mpf(R), mp.mpf(beta), mp.mpf(delta)
    obs = ([mp.mpf(v) for v in x], c, [mp.mpf(v) for v in f], delta)
    value = nll(obs, R, beta)
    if delta == 0 and not any(c):
        A = hessian_exact(obs, R, beta)
    else:
        A = hessian_numerical(obs, R, beta)
    print('  %s %s %s, %s, %s, %s, %s %s %s %s %s' % (
        '%.17g' % float(R), '%.17g' % float(beta), '%.17g' % float(delta),
        vector(x), vector(c), vector(f), text(value),
        text(A[0, 0]), text(A[1, 0]), text(A[0, 1]), text(A[1, 1])))

# alpha and z, the upper alpha/2 quantile of the standard normal distribution,
# sqrt(2)*erfinv(1 - alpha), at 400 digits, which hold 1 - 5e-324
print()
with mp.workdps(400):
    for alpha in [5e-324, 1e-320, 1e-300, 1e-12, 0.05, 0.5, 1 - 2.0 ** -52]:
        z = mp.sqrt(2) * mp.erfinv(1 - mp.mpf(alpha))
        print('  %.17g %.17g' % (alpha, float(z)))
