function logc = ggd_cells(u, delta, R, beta)
% GGD_CELLS  Logarithms of the probabilities of the cells [u - delta/2, u + delta/2].
%   logc = ggd_cells(u, delta, R, beta) for a column u, under the
%   exponential-power distribution with exponent R and rate beta (scalars).
%
%   Each probability is formed without cancellation.  A cell on the negative
%   side is mirrored onto the positive side.  A cell that holds 0 is the sum
%   of the two central masses P(|X| <= |lo|)/2 + P(|X| <= hi)/2.  A cell
%   [lo, hi] with 0 <= lo is a difference of two tails, of the lower ones
%   (P(hi) - P(lo))/2 near 0 and of the upper ones (Q(lo) - Q(hi))/2 beyond,
%   whichever has the smaller terms.  Where that difference still keeps less
%   than a thousandth of its larger term (a cell narrow against the scale of
%   the density there, where the density varies by well under 1 % across the
%   cell) or the tails underflow, the probability is the integral of the
%   density by 4-point Gauss-Legendre quadrature, in logarithms.
lo = u - delta / 2;
hi = u + delta / 2;
mirror = hi <= 0;
[lo(mirror), hi(mirror)] = deal(-hi(mirror), -lo(mirror));
a = 1 / R;
logc = NaN(size(u));

holds0 = lo < 0;
if any(holds0)
  P1 = ggd_tails(beta * (-lo(holds0)) .^ R, a * ones(nnz(holds0), 1));
  P2 = ggd_tails(beta * hi(holds0) .^ R, a * ones(nnz(holds0), 1));
  logc(holds0) = log((P1 + P2) / 2);
end

k = find(~holds0);
if isempty(k)
  return
end
n = numel(k);
[Pl, Ql] = ggd_tails(beta * lo(k) .^ R, a * ones(n, 1));
[Ph, Qh] = ggd_tails(beta * hi(k) .^ R, a * ones(n, 1));
near = Ph < Ql;
c = (Ql - Qh) / 2;
larger = Ql;
c(near) = (Ph(near) - Pl(near)) / 2;
larger(near) = Ph(near);
logc(k) = log(c);

thin = ~(c >= 1e-3 * larger & c > 0);
if any(thin)
  % Gauss-Legendre nodes and weights on [-1, 1]
  t = [-0.8611363115940526, -0.3399810435848563, 0.3399810435848563, 0.8611363115940526];
  w = [0.3478548451374538, 0.6521451548625461, 0.6521451548625461, 0.3478548451374538];
  kt = k(thin);
  mid = (lo(kt) + hi(kt)) / 2;
  half = (hi(kt) - lo(kt)) / 2;
  nodes = mid * ones(1, 4) + half * t;
  % log density at the nodes, relative to the log density at mid
  rel = -beta * (nodes .^ R - (mid .^ R) * ones(1, 4));
  logp_mid = ggd_logpdf(mid, R, beta);
  logc(kt) = log(half) + logp_mid + log(exp(rel) * w');
end
end
