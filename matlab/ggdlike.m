function [nlogL, avar] = ggdlike(params, x, varargin)
% GGDLIKE  Negative log-likelihood of the exponential-power distribution.
%   nlogL = ggdlike(params, x)
%   nlogL = ggdlike(params, x, censoring)
%   nlogL = ggdlike(params, x, censoring, freq)
%   nlogL = ggdlike(..., 'Resolution', delta)
%   nlogL = ggdlike([R beta loc], x, ...)
%   [nlogL, avar] = ggdlike(...)
%
%   The negative log-likelihood of the observations x under the
%   exponential-power density with params = [R beta],
%
%       p(x) = R * beta^(1/R) / (2 * gamma(1/R)) * exp(-beta * abs(x)^R),
%
%   and avar, the asymptotic covariance of the estimates of R and beta: the
%   inverse of the observed information, the Hessian of nlogL in (R, beta)
%   at params (the host's convention, as in normlike and gamlike).  The
%   diagonal of avar holds the variances of R and beta, sqrt of it their
%   standard errors (ggdfit turns them into intervals).  In scale form,
%   beta = s^(-R) with s the scale of scipy.stats.gennorm with shape R.
%
%   Observations.  Each element of x is one of three kinds, and counts
%   freq times:
%     exact     the value x itself: its density p(x);
%     cell      with 'Resolution', delta: x stands for the cell
%               [x - delta/2, x + delta/2] of a grid of step delta: the
%               probability F(x + delta/2) - F(x - delta/2), F the cdf;
%     censored  where censoring is true: the true value lies at or beyond x,
%               away from 0 (abs(X) >= abs(x), with the sign of x; with a
%               resolution, beyond the inner edge of its cell, abs(X) >=
%               abs(x) - delta/2): the probability of that tail.
%   nlogL = -sum(freq .* log(contribution)); for exact values, in closed
%   form with N = sum(freq),
%
%       nlogL = -(N*log(R) + N/R*log(beta) - N*log(2) - N*gammaln(1/R)
%                 - beta * sum(freq .* abs(x).^R)).
%
%   Arguments:
%     params     [R beta], two real numbers, or [R beta loc] with the
%                location loc: the likelihood of x - loc (cells shifted by
%                loc, a censored value beyond x away from loc), as ggdfit's
%                'Location'; avar stays that of R and beta.
%     x          the observations, a real numeric or logical array (all
%                elements, as x(:)).  Inf gives nlogL = Inf, NaN gives NaN.
%     censoring  optional logical or 0/1 array of the size of x, true where
%                the observation is censored.  Default: none.
%     freq       optional frequency of each observation, finite and
%                non-negative, one per element of x; a frequency of 0 leaves
%                the observation out.  Default: all 1.
%     delta      with 'Resolution': the step of the grid, a positive finite
%                number.  Default: exact values.
%   Empty censoring or freq take the defaults.  Where R or beta is not
%   positive and finite, nlogL and avar are NaN; elsewhere they are finite
%   where the value is representable (an overflowing nlogL is Inf).  The
%   results are single when params or x is single.
%
%   Errors (each with the identifier shown):
%     ggdlike:Usage          ggdlike needs params and x.
%     ggdlike:TooManyInputs  more than censoring and freq before the option.
%     ggdlike:BadParams      params not two real numbers.
%     ggdlike:BadX           x complex or not numeric.
%     ggdlike:BadCensoring   censoring not 0/1 or not of the size of x.
%     ggdlike:BadFreq        freq negative, not finite, not of the size of x,
%                            or all 0.
%     ggdlike:BadOption      an option other than 'Resolution', or no value.
%     ggdlike:BadResolution  delta not a positive finite number.
%     ggdlike:NoModule       the compiled module ggdcore is not on the path.
%     ggdlike:NoMemory       not enough memory for the working arrays.
%   In kolvar 1.1 the third argument was freq: ggdlike(params, x, freq)
%   is now ggdlike(params, x, [], freq).
%
%   Examples:
%     x = randn(1000, 1);
%     [nlogL, avar] = ggdlike([2 0.5], x);
%     sqrt(diag(avar))'          % standard errors of R and beta at 1000 samples
%     q = round(10 * x);         % to integers
%     nlogL = ggdlike([2 0.005], q, [], [], 'Resolution', 1)
%
%   See also GGDFIT, GGDPDF, GGDCDF.
if nargin < 2
  ggd_usage('ggdlike');
end
if ~(isnumeric(params) || islogical(params)) || ~isreal(params) || ...
   (numel(params) ~= 2 && numel(params) ~= 3)
  error('ggdlike:BadParams', ['ggdlike: params must be two real numbers [R beta], ' ...
        'the exponent and the rate, or three [R beta loc] with the location.']);
end
[cls, x, censoring, freq, delta] = ggd_observations('ggdlike', x, varargin);
if isa(params, 'single')
  cls = 'single';
end
params = double(full(params(:)'));

try
  if numel(params) == 3
    [nlogL, avar, verdict] = ggdcore(16, params, x, censoring, freq, delta);
  else
    [nlogL, avar, verdict] = ggdcore(5, params, x, censoring, freq, delta);
  end
catch err
  ggd_module_failure('ggdlike', err);
end
ggd_refuse('ggdlike', verdict, {x, censoring, freq, delta, [], [], params(end)});
if nargout > 1
  avar = cast(avar, cls);
end
nlogL = cast(nlogL, cls);
end

%!test  % nlogL is -sum(log(pdf)), with frequencies as repetitions
%! x = [-2.5 -0.75 0 0.125 1 3];
%! f = [1 2 0 3 1 4];
%! for p = [0.4 0.2; 1 1; 2 0.5; 7.5 0.03]'
%!   expected = -sum(f .* log(ggdpdf(x, p(1), p(2))));
%!   assert(ggdlike(p, x, [], f), expected, 1e-13 * abs(expected));
%!   assert(ggdlike(p, repelem(x, f)), expected, 1e-13 * abs(expected));
%! end

%!test  % cells and censored observations: -sum(log of their probabilities)
%! x = [-2.5 -0.75 0 0.5 1 3];
%! c = logical([1 0 0 0 1 0]);
%! f = [1 2 5 3 1 4];
%! for p = [0.4 0.2; 1 1; 2 0.5; 7.5 0.03]'
%!   [R, beta] = deal(p(1), p(2));
%!   % the tail beyond a negative x is, by symmetry, the one beyond abs(x)
%!   exact = ggdpdf(x, R, beta);
%!   exact(c) = ggdcdf(abs(x(c)), R, beta, 'upper');
%!   expected = -sum(f .* log(exact));
%!   assert(ggdlike(p, x, c, f), expected, 1e-12 * abs(expected));
%!   % each cell a difference of the tails on its side, which are small there
%!   cells = ggdcdf(x + 0.25, R, beta) - ggdcdf(x - 0.25, R, beta);
%!   right = x > 0;
%!   cells(right) = ggdcdf(x(right) - 0.25, R, beta, 'upper') ...
%!                  - ggdcdf(x(right) + 0.25, R, beta, 'upper');
%!   cells(c) = ggdcdf(abs(x(c)) - 0.25, R, beta, 'upper');
%!   expected = -sum(f .* log(cells));
%!   assert(ggdlike(p, x, c, f, 'Resolution', 0.5), expected, 1e-12 * abs(expected));
%! end

%!test  % avar against the inverse of a numerical Hessian of nlogL, every kind of observation
%! randn('state', 11); rand('state', 11);
%! for p = [0.5 2; 1 1; 2 0.5; 6 3]'
%!   x = ggdrnd(p(1), p(2), 2000, 1);
%!   c = abs(x) > ggdinv(0.9, p(1), p(2));
%!   q = round(4 * x) / 4;
%!   calls = {{x}, {q, [], [], 'Resolution', 0.25}, {x, c}, {q, c, [], 'Resolution', 0.25}};
%!   for k = 1:numel(calls)
%!     [~, avar] = ggdlike(p, calls{k}{:});
%!     h = 1e-4 * p;
%!     H = zeros(2);
%!     for i = 1:2
%!       for j = 1:2
%!         ei = (1:2 == i)' * h(i);
%!         ej = (1:2 == j)' * h(j);
%!         H(i, j) = (ggdlike(p + ei + ej, calls{k}{:}) - ggdlike(p + ei - ej, calls{k}{:}) ...
%!                    - ggdlike(p - ei + ej, calls{k}{:}) + ggdlike(p - ei - ej, calls{k}{:})) ...
%!                   / (4 * h(i) * h(j));
%!       end
%!     end
%!     % the central difference errs by about h^2 times the fourth derivatives
%!     assert(inv(avar), H, 1e-5 * max(abs(H(:))));
%!   end
%! end

%!test  % the observed information in closed form where log(abs(x)) = 0: x = +-1
%! % d2/dR2 = N/R^2 - 2*N*log(beta)/R^3 + N*(2*psi(1/R)/R^3 + psi(1, 1/R)/R^4),
%! % d2/dRdbeta = N/(R^2*beta), d2/dbeta2 = N/(R*beta^2); at R = 1:
%! % psi(1) = -0.5772156649015329 (Euler's constant), psi(1, 1) = pi^2/6
%! x = [-1 1 1 -1 1];
%! f = [3 1 2 0.5 1.5];
%! N = sum(f);
%! beta = 2;
%! H = N * [1 - 2 * log(beta) - 2 * 0.5772156649015329 + pi^2 / 6, 1 / beta;
%!          1 / beta, 1 / beta^2];
%! [~, avar] = ggdlike([1 beta], x, [], f);
%! expected = inv(H);
%! assert(avar, expected, 1e-13 * max(abs(expected(:))));

%!test  % single data give single results
%! [nlogL, avar] = ggdlike(single([2 0.5]), [1 2]);
%! assert(class(nlogL), 'single');
%! assert(class(avar), 'single');
%! assert(class(ggdlike([2 0.5], single([1 2]))), 'single');
%! assert(class(ggdlike([2 0.5], [1 2])), 'double');

%!assert (ggdlike([2 0.5], []), 0)
%!assert (ggdlike([2 0.5], [1 Inf]), Inf)
%!assert (isnan(ggdlike([2 0.5], [1 NaN])))
%!assert (ggdlike([2 0.5], [1 Inf NaN], [], [1 0 0]), ggdlike([2 0.5], 1))
%!assert (ggdlike([2 0.5], sparse([1 2])), ggdlike([2 0.5], [1 2]))
%!test
%! [nlogL, avar] = ggdlike([0 1], 1);
%! assert(isnan(nlogL) && all(isnan(avar(:))));
%! [nlogL, avar] = ggdlike([1 Inf], 1);
%! assert(isnan(nlogL) && all(isnan(avar(:))));
%!error <ggdlike: params must be two real numbers \[R beta\]> ggdlike([1 2 3 4], 1)

%!test  % a location: the likelihood of x - loc, as the closed form gives it
%! x = [0.5 -1.25 2 0.75 -0.3];
%! R = 1.5; beta = 0.7; loc = 0.25;
%! n = numel(x);
%! expected = -(n * log(R) + n / R * log(beta) - n * log(2) - n * gammaln(1 / R) ...
%!              - beta * sum(abs(x - loc) .^ R));
%! assert(ggdlike([R beta loc], x), expected, 1e-13 * abs(expected));
%! assert(ggdlike([R beta 0], x), ggdlike([R beta], x));
%!error id=ggdlike:BadLocation ggdlike([1 2 NaN], 1)
%!error <ggdlike: x is complex> ggdlike([1 2], 1i)
%!error <ggdlike: x must be a real numeric or logical array.> ggdlike([1 2], 'ab')
%!error <ggdlike: the censoring marks must have the shape of x> ggdlike([1 2], [1 2], 1)
%!error <frequencies are another argument \(censoring\(1\) = 2\)> ggdlike([1 2], [1 2], [2 3])
%!error <ggdlike: the frequencies must have the shape of x, one per observation.> ggdlike([1 2], [1 2], [], 1)
%!error <ggdlike: frequencies must be finite and non-negative> ggdlike([1 2], [1 2], [], [1 -1])
%!error <ggdlike: frequencies must be finite and non-negative> ggdlike([1 2], [1 2], [], [1 Inf])
%!error <ggdlike: the weights sum to 0> ggdlike([1 2], [1 2], [], [0 0])
%!error <ggdlike: the resolution must be a positive finite number> ggdlike([1 2], [1 2], 'Resolution', Inf)
%!error <nlogL = ggdlike\(params, x\)> ggdlike([1 2])
%!error id=ggdlike:Usage ggdlike()
%!error id=ggdlike:BadParams ggdlike({1, 2}, 1)
