function [P, Q] = ggd_tails(z, a)
% GGD_TAILS  Both regularized incomplete gamma functions, each accurate where small.
%   [P, Q] = ggd_tails(z, a) gives P = gammainc(z, a) and Q = 1 - P, the
%   probabilities that a Gamma(a, 1) variate lies below and above z, for
%   z >= 0 and a > 0 of one size.  For the exponential-power density,
%   P(|X| <= t) = P(beta*t^R, 1/R).
%
%   Q comes from the host's gammainc(z, a, 'upper'), good to about 1e-14
%   relative down to the smallest doubles.  The host's lower tail is not
%   trusted where it is small: Octave 7.3 forms it as 1 - exp(-z)*(...) for
%   whole a up to 18 and, on arrays, for a = 1, losing every digit when P is
%   tiny.  Where z <= a + 1, P is summed here from the series
%       P = z^a*exp(-z)/gamma(a+1) * sum_n z^n/((a+1)*...*(a+n)),
%   whose terms are positive (at most about 60 of them there); elsewhere
%   P = 1 - Q, which is then at least about 0.3.
Q = gammainc(z, a, 'upper');
P = 1 - Q;
k = find(z <= a + 1);
if isempty(k)
  return
end
zk = z(k);
ak = a(k);
term = ones(size(zk));
total = term;
n = 0;
active = true(size(zk));
while any(active)
  n = n + 1;
  term(active) = term(active) .* zk(active) ./ (ak(active) + n);
  total(active) = total(active) + term(active);
  active = term > eps / 4 * total;
end
% z = 0 gives log(0) = -Inf and P = 0; the prefactor in logarithms keeps
% z^a from underflowing before exp(-z) and 1/gamma(a+1) are applied.
P(k) = exp(ak .* log(zk) - zk - gammaln(ak + 1)) .* total;
end
