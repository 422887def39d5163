function p = ggdprob(a, b, R, beta)
% GGDPROB  Probability of an interval under the exponential-power distribution.
%   p = ggdprob(a, b, R, beta)
%
%   The probability P(a < X <= b) = F(b) - F(a) of the zero-centred
%   exponential-power distribution with exponent R and rate beta, whose
%   density is
%
%       p(x) = R * beta^(1/R) / (2 * gamma(1/R)) * exp(-beta * abs(x)^R),
%
%   formed without the cancellation of ggdcdf(b) - ggdcdf(a): across 0 as the
%   sum of the two central masses, on one side of 0 as the difference of the
%   central masses or, beyond the median of abs(X), of the outer masses (the
%   upper incomplete gamma function), so that an interval far in a tail keeps
%   its relative accuracy where F(b) and F(a) both round to 1.  Where a > b,
%   p = -P(b < X <= a), as F(b) - F(a) is.  The probability of a cell of a
%   grid of step delta around m is ggdprob(m - delta/2, m + delta/2, R, beta).
%
%   Arguments:
%     a, b  real arrays, the ends of the interval.
%     R     the exponent, real array; valid where 0 < R < Inf.
%     beta  the rate, real array; valid where 0 < beta < Inf.
%   A scalar stands for every element; the non-scalar arguments must have
%   one size.  Where R or beta is not valid, or a or b is NaN, p is NaN.
%
%   Errors (identifier: meaning):
%     ggdprob:Usage         fewer than four arguments; the usage is shown.
%     ggdprob:BadA, ggdprob:BadB, ggdprob:BadR, ggdprob:BadBeta
%                           that argument is not a real numeric array.
%     ggdprob:SizeMismatch  two non-scalar arguments differ in size.
%     ggdprob:NoModule      the compiled module ggdcore is not on the path.
%     ggdprob:NoMemory      no memory for the result.
%
%   Example:
%     ggdprob(-1.96, 1.96, 2, 0.5)          % 0.95: the standard normal
%     ggdprob(40, 41, 1, 1)                 % (exp(-40) - exp(-41))/2
%     ggdcdf(41, 1, 1) - ggdcdf(40, 1, 1)   % 0: what the difference leaves
%
%   See also GGDCDF, GGDPDF, GGDINV, GGDFIT.
if nargin < 4
  ggd_usage('ggdprob');
end
p = ggd_elementwise('ggdprob', 11, a, R, beta, b);
end

%!test
%! % normal (R = 2, beta = 1/2): erf of the standard normal, in closed form
%! assert(ggdprob(-1.96, 1.96, 2, 0.5), erf(1.96 / sqrt(2)), 4 * eps);
%! assert(ggdprob(0, 1, 2, 0.5), erf(1 / sqrt(2)) / 2, 4 * eps);
%!test
%! % Laplace (R = 1): (exp(-a) - exp(-b))/2 on one side, far in the tail
%! p = ggdprob(40, 41, 1, 1);
%! assert(p, exp(-40) * (1 - exp(-1)) / 2, 8 * eps * p);
%! assert(ggdprob(-41, -40, 1, 1), p, 8 * eps * p);
%! assert(ggdprob(41, 40, 1, 1), -p, 8 * eps * p);
%!test
%! % the whole line, a point, and both sides of 0
%! assert(ggdprob(-Inf, Inf, 0.7, 3), 1, eps);
%! assert(ggdprob(0.3, 0.3, 0.7, 3), 0);
%! assert(ggdprob(-1, 2, 1, 1), 1 - (exp(-1) + exp(-2)) / 2, 4 * eps);
%!test
%! % the cells of a grid sum to 1 (R = 0.6, beta = 1.5, step 0.25)
%! e = [-Inf, (-200:200) * 0.25 + 0.125, Inf];
%! assert(sum(ggdprob(e(1:end - 1), e(2:end), 0.6, 1.5)), 1, 1e-13);
%!test
%! % sizes and classes as the other distribution functions give them
%! assert(size(ggdprob(zeros(2, 3), 1, 2, 1)), [2 3]);
%! assert(size(ggdprob(0, ones(1, 1, 4), 2, 1)), [1 1 4]);
%! assert(class(ggdprob(single(0), 1, 2, 1)), 'single');
%! assert(isnan(ggdprob([0 NaN], 1, [2 -1], 1)), [false true]);
%! assert(isnan(ggdprob(0, 1, 0, 1)));
%!error id=ggdprob:Usage ggdprob(0, 1, 2)
%!error id=ggdprob:BadA ggdprob('a', 1, 2, 1)
%!error id=ggdprob:BadB ggdprob(0, {1}, 2, 1)
%!error id=ggdprob:SizeMismatch ggdprob([0 1], [1 2 3], 2, 1)
