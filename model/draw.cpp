// Random draws of the exponential-power density from the host's generators: the rounds
// of Marsaglia and Tsang's trials over blocks (model/draw.hpp gives the order of the
// generators' calls and why nothing here owns memory), each span of blocks decided
// first (which trial each element takes, its sign), then transformed.  The arithmetic of a trial is that
// of ggdrnd since its first release, so that a generator's state gives the same draws.

#include "model/draw.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "estimator/threads.hpp"
#include "numerics/fp_environment.hpp"

namespace kolvar_model {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The constants of the draws for one valid (R, beta), in the order of operations of
// ggdrnd's former arithmetic, so that the draws keep their bits: for R below about
// 5.6e-309, 1/R and d are Inf and so is every draw (only the squeeze accepts).
struct Trial {
    double R, d, c, offset;  // offset = ln d - ln beta: G/beta in logarithms
    Trial(double R_, double beta)
        : R(R_),
          d(1 / R_ - 1.0 / 3 + (R_ > 1 ? 1 : 0)),
          c(1 / std::sqrt(9 * d)),
          offset(std::log(d) - std::log(beta)) {}

    // Accepts the trial (n, u) or not; sign the draw's sign (+-1) when accepted.  The
    // squeeze u < q = 1 - 0.0331 n^4 accepts most; the other trials when t = c n > -1 and
    //   ln u < bound = n^2/2 + d (1 - v + ln v),   v = (1 + t)^3,
    // with 1 - v + ln v = 3 log1p(t) - t (3 + t (3 + t)), which keeps its digits for small
    // t (large d); bound is NaN for d = Inf.  Given n and acceptance, u is uniform below q
    // when squeezed, else between max(q, 0) and min(1, e^bound): the lower half of that
    // range gives the sign, independently of the variate, which depends on n alone.
    bool accept(double n, double u, double& sign) const {
        const double n2 = n * n;
        const double q = 1 - 0.0331 * (n2 * n2);
        bool negative = 2 * u < q;
        if (!(u < q)) {
            const double t = c * n < -1 ? -1 : c * n;  // t <= -1: bound -Inf, rejected
            const double bound = n2 / 2 + d * (3 * std::log1p(t) - t * (3 + t * (3 + t)));
            if (!(t > -1 && std::log(u) < bound)) return false;
            const double top = std::exp(bound) < 1 ? std::exp(bound) : 1;
            negative = 2 * u < (q > 0 ? q : 0) + top;
        }
        // the sign without a branch: it is a coin toss, which no predictor learns
        sign = 1 - 2 * static_cast<int>(negative);
        return true;
    }

    // The magnitude (G/beta)^(1/R) of the draw of the accepted normal n, from
    // ln G = ln d + 3 ln(1 + c n), so that a G beyond the doubles keeps its draw.
    double magnitude(double n) const { return std::exp((offset + 3 * std::log(1 + c * n)) / R); }
};

// Calls run(law_of) with law_of(e) the Trial of element e: one Trial for all where R and
// beta are scalars, else one made for each element.
template <class Run>
void with_laws(Column R, Column beta, Run run) {
    if (R.size == 1 && beta.size == 1) {
        const Trial common(R[0], beta[0]);
        run([&common](std::size_t) -> const Trial& { return common; });
    } else {
        run([&R, &beta](std::size_t e) { return Trial(R[e], beta[e]); });
    }
}

// The trials of a round, with a = 1/R and the gamma shape b = a (a + 1 for R > 1),
// d = b - 1/3 and c = 1/sqrt(9 d): a trial of a standard normal n and a uniform u, when
// accepted, gives G = d (1 + c n)^3 and the draw (G/beta)^(1/R), signed by the lower half
// of u's range given acceptance.  Element target[j] (j < k) takes trial j, and when tries
// is 2 and that one is rejected, trial k + j (n and u hold k * tries values).  Its
// accepted normal goes to x[target[j]] and its sign to sign[target[j]]; x is NaN (sign
// 1) when every trial is rejected, and those elements are left, in order, at the front
// of target; their number is returned.
std::size_t trials(const double* n, const double* u, Column R, Column beta, int tries,
                   std::size_t* target, std::size_t k, double* x, double* sign) {
    std::size_t left = 0;
    const auto run = [&](auto law_of) {
        for (std::size_t j = 0; j < k; ++j) {
            const std::size_t e = target[j];
            const Trial& law = law_of(e);
            if (law.accept(n[j], u[j], sign[e])) {
                x[e] = n[j];
            } else if (tries == 2 && law.accept(n[k + j], u[k + j], sign[e])) {
                x[e] = n[k + j];
            } else {
                x[e] = nan;
                sign[e] = 1;
                target[left++] = e;
            }
        }
    };
    if (k > 0) with_laws(R, beta, run);
    return left;
}

// Decides one block x[0, b), b <= draw_block: the rounds, then for R > 1 the extra
// uniform (G(a) = G(a + 1) U^(1/a)), whose elements are numbered in target.  x holds
// each element's accepted normal, sign its sign times its extra uniform (or 1).
DrawStatus block(Column R, Column beta, double* x, double* sign, std::size_t b,
                 Generator normal, Generator uniform, DrawMemory m) {
    std::size_t k = b;
    for (std::size_t j = 0; j < b; ++j) m.target[j] = j;
    for (int round = 0; k > 0; ++round) {
        if (round > draw_rounds) return DrawStatus::exhausted;
        const int tries = round == 0 ? 1 : 2;
        const std::size_t count = k * static_cast<std::size_t>(tries);
        if (!normal.fill(normal.context, m.normal, count)) return DrawStatus::refused;
        if (!uniform.fill(uniform.context, m.uniform, count)) return DrawStatus::refused;
        k = trials(m.normal, m.uniform, R, beta, tries, m.target, k, x, sign);
    }
    std::size_t c = 0;
    for (std::size_t j = 0; j < b; ++j)
        if (R[j] > 1) m.target[c++] = j;
    if (c == 0) return DrawStatus::drawn;
    if (!uniform.fill(uniform.context, m.uniform, c)) return DrawStatus::refused;
    for (std::size_t j = 0; j < c; ++j) sign[m.target[j]] *= m.uniform[j];
    return DrawStatus::drawn;
}

// The draws x[0, b) of the decided elements: their magnitudes times their signs (and
// extra uniforms), the product that the trial and then the extra uniform formed, on up
// to `threads` threads, each element its own.  Called between the generators' calls,
// so that no host's long jump can pass the threads' objects.  A part has at least
// part_min elements (some 0.2 ms of work, against the start of a thread).
constexpr std::size_t part_min = 16384;

void magnitudes(Column R, Column beta, double* x, const double* sign, std::size_t b,
                unsigned threads) {
    const auto run = [&](std::size_t lo, std::size_t hi) {
        with_laws(R, beta, [&](auto law_of) {
            for (std::size_t e = lo; e < hi; ++e) x[e] = sign[e] * law_of(e).magnitude(x[e]);
        });
    };
    const std::size_t parts = std::min<std::size_t>(threads, (b + part_min - 1) / part_min);
    if (parts <= 1) return run(0, b);
    const std::size_t width = (b + parts - 1) / parts;
    kolvar_estimator::for_each_task(parts, threads, [&](std::size_t p) {
        const kolvar_numerics::IeeeEnvironment ieee;
        run(p * width, std::min(b, p * width + width));
    });
}

}  // namespace

DrawStatus ggd_draw(Column R, Column beta, double* x, std::size_t count, Generator normal,
                    Generator uniform, DrawMemory memory, unsigned threads) {
    const auto part = [](Column p, std::size_t first, std::size_t size) {
        return p.size == 1 ? p : Column{p.v + first, size};
    };
    for (std::size_t span = 0; span < count; span += draw_span) {
        const std::size_t width = std::min(count - span, draw_span);
        DrawStatus s = DrawStatus::drawn;
        std::size_t first = span;
        for (; first < span + width && s == DrawStatus::drawn; first += draw_block) {
            const std::size_t size = draw_width(span + width - first);
            s = block(part(R, first, size), part(beta, first, size), x + first,
                      memory.sign + (first - span), size, normal, uniform, memory);
        }
        if (s == DrawStatus::refused) return s;
        const std::size_t decided = std::min(first, span + width) - span;
        magnitudes(part(R, span, decided), part(beta, span, decided), x + span, memory.sign,
                   decided, threads);
        if (s == DrawStatus::exhausted) {
            for (std::size_t i = span + decided; i < count; ++i) x[i] = nan;
            return s;
        }
    }
    return DrawStatus::drawn;
}

}  // namespace kolvar_model
