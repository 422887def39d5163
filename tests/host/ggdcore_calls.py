#!/usr/bin/env python3
"""Writes ggdcore.calls beside this file: the random draws of ggdcore (op 7) in the test
hosts, with every expected draw computed here, from the closed form of the method and
the trials of the hosts' generators, in mpmath at 40 digits.

The hosts' generators (generator.hpp), made again here: one splitmix64 stream, a
uniform (j + 1/2) 2^-53 from the top 53 bits of a word, a normal-like value from the
sum of twelve (j_i + 1/2) 2^-48 (top 48 bits of a word each) less 6; the stream
restarts from the call's seed.

The method (ggdrnd's help, Marsaglia and Tsang): with a = 1/R, the gamma shape
b = a (a + 1 for R > 1), d = b - 1/3 and c = 1/sqrt(9 d), a trial (n, u) is accepted
when u < q = 1 - 0.0331 n^4, or when t = c n > -1 and ln u < n^2/2 + d (1 - v + ln v),
v = (1 + t)^3; it gives G = d v and the draw s (G/beta)^(1/R), negative when 2 u is
below max(q, 0) + min(1, e^bound) (below q when squeezed); for R > 1 the draw is
multiplied by one more uniform U (G(a) = G(a + 1) U^(1/a), and (U^(1/a))^(1/R) = U).
Per block of at most 65536 elements: randn(b, 1), rand(b, 1), one trial each; then for
the k rejected, in order, randn(2k, 1), rand(2k, 1): element j takes trial j, then
trial k + j; at most 64 such rounds, after which drawn = 0 and nothing more is drawn;
then rand(c, 1) for the c elements of the block with R > 1.

Run: /usr/bin/python3 ggdcore_calls.py   (half a minute)
"""
import os
from mpmath import mp, mpf, sqrt, log, exp

mp.dps = 40

MASK = (1 << 64) - 1
BLOCK = 65536
ROUNDS = 64
PARAMETERS = "ggdcore: R and beta must be positive finite real double arrays of 1 or m*n elements."
DIMENSIONS = "ggdcore: m and n must be real double scalars holding whole numbers from 0 to 2^53."
GENERATOR = "ggdcore: randn(k, 1) and rand(k, 1) must give real double arrays of k elements."
ARITY = "ggdcore: wrong number of arguments for the operation."
OUTPUTS = "ggdcore: too many outputs for the operation."
TOO_LONG = "ggdcore: an argument has too many elements."


class Stream:
    def __init__(self, seed):
        self.state = seed

    def word(self):
        self.state = (self.state + 0x9e3779b97f4a7c15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xbf58476d1ce4e5b9) & MASK
        z = ((z ^ (z >> 27)) * 0x94d049bb133111eb) & MASK
        return z ^ (z >> 31)

    def uniform(self):
        return (mpf(self.word() >> 11) + mpf(1) / 2) / mpf(2) ** 53

    def normal(self):
        return sum((mpf(self.word() >> 16) + mpf(1) / 2) / mpf(2) ** 48 for _ in range(12)) - 6


class Host:
    """randn and rand as the test host gives them, counting the calls."""

    def __init__(self, seed, reject=False):
        self.stream = Stream(seed)
        self.calls = 0
        self.reject = reject

    def randn(self, k):
        self.calls += 1
        return [mpf(100) if self.reject else self.stream.normal() for _ in range(k)]

    def rand(self, k):
        self.calls += 1
        return [self.stream.uniform() for _ in range(k)]


def trial(R, beta, n, u):
    """The signed draw of an accepted trial (before the extra uniform), or None."""
    R, beta = mpf(R), mpf(beta)
    d = 1 / R + (1 if R > 1 else 0) - mpf(1) / 3
    c = 1 / sqrt(9 * d)
    q = 1 - mpf('0.0331') * n ** 4
    if u < q:
        negative = 2 * u < q
    else:
        t = c * n
        if t <= -1:
            return None
        v = (1 + t) ** 3
        bound = n * n / 2 + d * (1 - v + log(v))
        if not log(u) < bound:
            return None
        negative = 2 * u < max(q, 0) + min(1, exp(bound))
    x = (d * (1 + c * n) ** 3 / beta) ** (1 / R)
    return -x if negative else x


def draws(R, beta, count, host):
    """The draws x (None where not drawn) and drawn, as the method makes them."""
    par = lambda p, e: p[e] if len(p) > 1 else p[0]
    x = [None] * count
    for first in range(0, count, BLOCK):
        size = min(BLOCK, count - first)
        block = list(range(first, first + size))
        left, tries = block, 1
        for _ in range(ROUNDS + 1):
            if not left:
                break
            k = len(left)
            n, u = host.randn(k * tries), host.rand(k * tries)
            rejected = []
            for j, e in enumerate(left):
                for i in range(tries):
                    x[e] = trial(par(R, e), par(beta, e), n[i * k + j], u[i * k + j])
                    if x[e] is not None:
                        break
                if x[e] is None:
                    rejected.append(e)
            left, tries = rejected, 2
        if left:
            return x, 0
        wide = [e for e in block if par(R, e) > 1]
        if wide:
            for e, v in zip(wide, host.rand(len(wide))):
                x[e] *= v
    return x, 1


def number(v):
    """An expected draw as a script writes it: the double nearest v, in hexadecimal."""
    if v is None:
        return "nan"
    f = float(v)
    return f.hex() if f else ("-0x0p+0" if v < 0 else "0x0p+0")


def text(v):
    """An argument's value as a script writes it: whole numbers without a point."""
    v = float(v)
    if v != v or v in (float("inf"), float("-inf")):
        return repr(v)
    return str(int(v)) if v == int(v) else repr(v)


def compact(values, dims):
    """An array argument with runs written VALUE*COUNT."""
    runs, out = [], []
    for v in values:
        if runs and runs[-1][0] == v:
            runs[-1][1] += 1
        else:
            runs.append([v, 1])
    for v, k in runs:
        out.append(text(v) if k == 1 else "%s*%d" % (text(v), k))
    return "double[%s](%s)" % ("x".join(map(str, dims)), " ".join(out))


def scalar(v):
    return "double[1x1](%s)" % text(v)


def arguments(R, beta, rows, cols, Rdims=None, betadims=None):
    Rdims = Rdims or ([1, 1] if len(R) == 1 else [rows, cols])
    betadims = betadims or ([1, 1] if len(beta) == 1 else [rows, cols])
    return "op=double[1x1](7) shape=%s rate=%s m=%s n=%s" % (
        compact(R, Rdims), compact(beta, betadims), scalar(rows), scalar(cols))


def draw_call(label, R, beta, rows, cols, seed, show="all", picks=None, reject=False):
    """An accepted draw with every expected element (or those picked) and the calls."""
    host = Host(seed, reject)
    x, drawn = draws(R, beta, rows * cols, host)
    picks = range(rows * cols) if picks is None else picks
    wants = " ".join("out1(%d)=%s" % (i + 1, number(x[i])) for i in picks)
    return ("call label=%s %s nlhs=2 seed=%d%s show=%s calls=%d %s out2(1)=%d ulps=%d expect=ok"
            % (label, arguments(R, beta, rows, cols), seed, " gen=reject" if reject else "", show,
               host.calls, wants, drawn, ULPS)).replace("  ", " ")


# Largest distance in ulps allowed between a draw and its closed form here: the
# module takes the draw through exp and log of sums of logarithms, each within an
# ulp or so, and the error of the sum grows with its magnitude (ln G / R); the
# largest seen is 7, at R = 0.3.  A wrong trial, sign or uniform is far beyond.
ULPS = 16


def calls_of_first_block(R, beta, seed):
    """Generator calls of the first block of a draw."""
    host = Host(seed)
    draws(R[:BLOCK], beta, BLOCK, host)
    return host.calls


def main():
    lines = []
    put = lines.append
    put("# Written by ggdcore_calls.py (every expected draw computed there); do not edit.")
    put("# Random draws of ggdcore, op 7: [x, drawn] = ggdcore(7, R, beta, m, n), arguments")
    put("# op, R (shape), beta (rate), m, n; x drawn with the host's randn and rand, which the")
    put("# module calls (calls=N: that many times); seed=S restarts their stream.  Each")
    put("# expected element (outK(I)) is the closed form of the method on the host's trials,")
    put("# within ulps.")
    put("")
    put("# R scalar and array, below and above 1 (one more rand), beta scalar and array; a")
    put("# matrix keeps its shape.")
    put(draw_call("laplace", [1], [1], 4, 1, seed=1))
    put(draw_call("laplace_matrix", [1], [2.5], 2, 3, seed=2))
    put(draw_call("heavy", [0.3], [1.5], 1, 5, seed=3))
    put(draw_call("normal", [2], [0.5], 5, 1, seed=4))
    put(draw_call("flat", [12], [3], 1, 3, seed=5))
    put(draw_call("shapes", [0.5, 1, 2, 4, 0.8, 1.5], [1], 2, 3, seed=6))
    put(draw_call("rates", [3], [0.5, 1, 2, 4], 4, 1, seed=7))
    put(draw_call("both", [0.7, 1.3, 2.5], [2, 0.25, 1], 1, 3, seed=8))
    seed = next(s for s in range(1, 10000) if rounds_of([1], [1], 8, s) > 1)
    put("# A first round that rejects a trial: the rejected take trials j and k + j of the")
    put("# second round.")
    put(draw_call("second_round", [1], [1], 8, 1, seed=seed))
    seed2 = next(s for s in range(1, 10000) if rounds_of([0.6, 2, 1.2], [1, 3, 0.5], 3, s) > 1)
    put(draw_call("second_round_shapes", [0.6, 2, 1.2], [1, 3, 0.5], 1, 3, seed=seed2))
    put("")
    put("# Nothing to draw: no call of the host.")
    put(draw_call("empty_rows", [1], [1], 0, 5, seed=1))
    put(draw_call("empty_columns", [2], [1], 3, 0, seed=1))
    put("")
    put("# Two blocks (65536 elements and one), the last element's R above 1: the first and")
    put("# last draws of the first block and the draw of the second, and the calls.")
    R = [1] * BLOCK + [2]
    put(draw_call("two_blocks", R, [1], BLOCK + 1, 1, seed=9, show="shape",
                  picks=[0, BLOCK - 1, BLOCK]))
    put("")
    put("# Generators whose trials are never accepted (randn all 100): drawn = 0 after the")
    put("# first round and 64 more (130 calls), x NaN where nothing was accepted; nothing")
    put("# more is drawn, not the R > 1 uniform and not a later block.")
    put(draw_call("rejected", [1], [1], 3, 1, seed=1, reject=True))
    put(draw_call("rejected_wide", [2], [1], 2, 1, seed=1, reject=True))
    # (as the two calls above show, every round rejects every trial: the first block's
    # 65 rounds, not simulated here, call the host 130 times and leave it all NaN)
    put("call label=rejected_blocks %s nlhs=2 seed=1 gen=reject show=shape calls=%d "
        "out1(1)=nan out1(%d)=nan out2(1)=0 expect=ok"
        % (arguments([1], [1], BLOCK + 1, 1), 2 * (ROUNDS + 1), BLOCK))
    put("")
    put("# Refusals, before anything is created or any call of the host.")
    base = arguments([1], [1], 2, 2)
    refusals = [
        ("m_negative", arguments([1], [1], -1, 2), DIMENSIONS),
        ("m_fraction", arguments([1], [1], 1.5, 2), DIMENSIONS),
        ("m_beyond", arguments([1], [1], 2 ** 53 + 2, 1), DIMENSIONS),
        ("n_nan", base.replace("n=double[1x1](2)", "n=double[1x1](nan)"), DIMENSIONS),
        ("m_row", base.replace("m=double[1x1](2)", "m=double[1x2](2 2)"), DIMENSIONS),
        ("m_int32", base.replace("m=double[1x1](2)", "m=int32[1x1](2)"), DIMENSIONS),
        ("too_many", arguments([1], [1], 2 ** 53, 2), TOO_LONG),
        ("R_zero", arguments([0], [1], 2, 2), PARAMETERS),
        ("R_inf", arguments([float("inf")], [1], 2, 2), PARAMETERS),
        ("R_nan_element", arguments([1, 2, float("nan"), 1], [1], 2, 2), PARAMETERS),
        ("R_negative", arguments([-1], [1], 2, 2), PARAMETERS),
        ("R_count", arguments([1, 2, 3], [1], 2, 2, Rdims=[1, 3]), PARAMETERS),
        ("R_single", base.replace("shape=double", "shape=single"), PARAMETERS),
        ("R_complex", base.replace("shape=double[1x1](1)", "shape=double:complex[1x1](1|1)"),
         PARAMETERS),
        ("beta_zero", arguments([1], [0], 2, 2), PARAMETERS),
        ("beta_count", arguments([1], [1, 2], 2, 2, betadims=[2, 1]), PARAMETERS),
        ("beta_empty", base.replace("rate=double[1x1](1)", "rate=double[0x0]"), PARAMETERS),
        ("four_arguments", base.replace(" n=double[1x1](2)", ""), ARITY),
    ]
    for label, args, message in refusals:
        put('call label=%s %s nlhs=2 expect="%s"' % (label, args, message))
    put('call label=three_results %s nlhs=3 expect="%s"' % (base, OUTPUTS))
    put("# m = 2^53 passes the checks and asks the host for an array it cannot hold.")
    put('call label=beyond_memory %s nlhs=2 expect="test host: mxCreateDoubleMatrix is out of memory"'
        % arguments([1], [1], 2 ** 53, 1))
    put("")
    put("# Generators that misbehave: a wrong size or class refused (after the calls, what")
    put("# the module holds is the host's to free); an error of the generator ends the call")
    put("# in either mode, with nothing lost (the sanitizer build's leak check runs these).")
    wide = arguments([2], [1], 3, 1)
    laplace = arguments([1], [1], 8, 1)
    block1 = calls_of_first_block(R, [1], 9)
    two_blocks = arguments(R, [1], BLOCK + 1, 1)
    misbehaving = [
        ("randn_short", wide, "short:1", 1, GENERATOR),
        ("rand_short", wide, "short:2", 2, GENERATOR),
        ("randn_single", wide, "single:1", 1, GENERATOR),
        ("wide_rand_short", wide, "short:3", 3, GENERATOR),
        ("wide_rand_single", wide, "single:3", 3, GENERATOR),
        ("second_round_short", laplace, "short:3", 3, GENERATOR),
    ]
    for label, args, gen, calls, message in misbehaving:
        s = seed if label.startswith("second_round") else 1
        put('call label=%s %s nlhs=2 seed=%d gen=%s calls=%d expect="%s"'
            % (label, args, s, gen, calls, message))
    for mode in ("throw", "longjmp"):
        failing = [
            ("randn_fails", wide, 1, "test host: randn failed"),
            ("rand_fails", wide, 2, "test host: rand failed"),
            ("wide_rand_fails", wide, 3, "test host: rand failed"),
            ("second_round_fails", laplace, 3, "test host: randn failed"),
            ("second_block_fails", two_blocks, block1 + 1, "test host: randn failed"),
        ]
        for label, args, at, message in failing:
            s = seed if label.startswith("second_round") else (9 if "block" in label else 1)
            put('call label=%s_%s %s nlhs=2 seed=%d gen=fail:%d calls=%d err=%s expect="%s"'
                % (label, mode, args, s, at, at, mode, message))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ggdcore.calls")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def rounds_of(R, beta, count, seed):
    """Generator calls of a draw, less the R > 1 one: 2 per round."""
    host = Host(seed)
    draws(R, beta, count, host)
    return (host.calls - (1 if max(R) > 1 else 0)) // 2


if __name__ == "__main__":
    main()
