function [nlogL, avar] = ggdlike(params, x, freq)
% GGDLIKE  Negative log-likelihood of the exponential-power distribution.
%   nlogL = ggdlike(params, x)
%   nlogL = ggdlike(params, x, freq)
%   [nlogL, avar] = ggdlike(params, x, freq)
%
%   The negative log-likelihood of the samples x under the exponential-power
%   density with params = [R beta],
%
%       p(x) = R * beta^(1/R) / (2 * gamma(1/R)) * exp(-beta * abs(x)^R),
%
%   that is -sum(freq .* log(p(x))), in closed form
%
%       nlogL = -(N*log(R) + N/R*log(beta) - N*log(2) - N*gammaln(1/R)
%                 - beta * sum(freq .* abs(x).^R)),     N = sum(freq),
%
%   and avar, the asymptotic covariance of the estimates of R and beta: the
%   inverse of the Fisher information of the whole sample, N times the
%   information of one sample at params.  With a = 1/R, D = psi(a) - log(beta)
%   and psi(1, a) the trigamma function, that information is
%
%       I(beta, beta) = 1 / (R*beta^2)
%       I(R, beta)    = (1 + R + D) / (R^2*beta)
%       I(R, R)       = (R^2*(1 + 2*D) + R*D*(2 + D) + (1 + R)*psi(1, a)) / R^4.
%
%   The diagonal of avar holds the variances of R and beta, sqrt of it their
%   standard errors (ggdfit turns them into intervals).  In scale form,
%   beta = s^(-R) with s the scale of scipy.stats.gennorm with shape R.
%
%   Arguments:
%     params  [R beta], two real numbers.
%     x       the samples, a real numeric or logical array (all elements).
%     freq    optional frequency of each sample, non-negative, one per
%             element of x; a sample of frequency 0 does not count.
%             Default: all 1.
%   Where R or beta is not positive and finite, nlogL and avar are NaN.
%
%   Errors:
%     ggdlike: params must be two real numbers [R beta].
%     ggdlike: x must be a real numeric or logical array.
%     ggdlike: freq must be non-negative, one element per element of x.
%
%   Example:
%     x = randn(1000, 1);
%     [nlogL, avar] = ggdlike([2 0.5], x);
%     sqrt(diag(avar))'          % standard errors of R and beta at 1000 samples
%
%   See also GGDFIT, GGDPDF.
if nargin < 2
  error('ggdlike: ggdlike needs two arguments, ggdlike(params, x).');
end
if ~(isnumeric(params) || islogical(params)) || ~isreal(params) || numel(params) ~= 2
  error('ggdlike: params must be two real numbers [R beta].');
end
if ~(isnumeric(x) || islogical(x)) || ~isreal(x)
  error('ggdlike: x must be a real numeric or logical array.');
end
x = double(x(:));
if nargin < 3 || isempty(freq)
  freq = ones(size(x));
elseif ~(isnumeric(freq) || islogical(freq)) || ~isreal(freq) ...
       || numel(freq) ~= numel(x) || any(~(freq(:) >= 0))
  error('ggdlike: freq must be non-negative, one element per element of x.');
end
freq = double(freq(:));
R = double(params(1));
beta = double(params(2));
if ~(R > 0 && R < Inf && beta > 0 && beta < Inf)
  nlogL = NaN;
  avar = NaN(2);
  return
end

counted = freq > 0;
N = sum(freq(counted));
S = sum(freq(counted) .* abs(x(counted)) .^ R);
nlogL = -(N * log(R) + N / R * log(beta) - N * log(2) - N * gammaln(1 / R) - beta * S);

if nargout > 1
  a = 1 / R;
  D = psi(a) - log(beta);
  info = [(R^2 * (1 + 2 * D) + R * D * (2 + D) + (1 + R) * psi(1, a)) / R^4, ...
          (1 + R + D) / (R^2 * beta);
          (1 + R + D) / (R^2 * beta), 1 / (R * beta^2)];
  avar = inv(N * info);
end
end

%!test  % nlogL is -sum(log(pdf)), with frequencies as repetitions
%! x = [-2.5 -0.75 0 0.125 1 3];
%! f = [1 2 0 3 1 4];
%! for p = [0.4 0.2; 1 1; 2 0.5; 7.5 0.03]'
%!   expected = -sum(f .* log(ggdpdf(x, p(1), p(2))));
%!   assert(ggdlike(p, x, f), expected, 1e-13 * abs(expected));
%!   assert(ggdlike(p, repelem(x, f)), expected, 1e-13 * abs(expected));
%! end

%!test  % avar against the inverse of a numerical Hessian of nlogL at 1e5 samples
%! randn('state', 11); rand('state', 11);
%! for p = [0.5 2; 1 1; 2 0.5; 6 3]'
%!   x = ggdrnd(p(1), p(2), 1e5, 1);
%!   [~, avar] = ggdlike(p, x);
%!   h = 1e-3 * p;
%!   H = zeros(2);
%!   for i = 1:2
%!     for j = 1:2
%!       ei = (1:2 == i)' * h(i);
%!       ej = (1:2 == j)' * h(j);
%!       H(i, j) = (ggdlike(p + ei + ej, x) - ggdlike(p + ei - ej, x) ...
%!                  - ggdlike(p - ei + ej, x) + ggdlike(p - ei - ej, x)) / (4 * h(i) * h(j));
%!     end
%!   end
%!   % The information itself agrees to about 2 %; its inverse amplifies the
%!   % sampling noise by 1/(1 - rho^2), rho near -0.94 here.
%!   assert(inv(avar), H, 0.03 * abs(H));
%!   numerical = inv(H);
%!   assert(diag(avar), diag(numerical), 0.08 * abs(diag(numerical)));
%!   assert(avar(1, 2), numerical(1, 2), 0.08 * abs(numerical(1, 2)));
%! end

%!test  % the closed form of the Laplace case: R = 1 has I(beta, beta) = 1/beta^2
%! [~, avar] = ggdlike([1 2], zeros(10, 1));
%! I = inv(avar) / 10;
%! assert(I(2, 2), 1 / 4, 1e-15);

%!assert (ggdlike([2 0.5], []), 0)
%!assert (ggdlike([2 0.5], [1 Inf]), Inf)
%!assert (isnan(ggdlike([2 0.5], [1 NaN])))
%!assert (ggdlike([2 0.5], [1 Inf NaN], [1 0 0]), ggdlike([2 0.5], 1))
%!test
%! [nlogL, avar] = ggdlike([0 1], 1);
%! assert(isnan(nlogL) && all(isnan(avar(:))));
%! [nlogL, avar] = ggdlike([1 Inf], 1);
%! assert(isnan(nlogL) && all(isnan(avar(:))));
%!error <ggdlike: params must be two real numbers \[R beta\].> ggdlike([1 2 3], 1)
%!error <ggdlike: x must be a real numeric or logical array.> ggdlike([1 2], 1i)
%!error <ggdlike: freq must be non-negative, one element per element of x.> ggdlike([1 2], [1 2], 1)
%!error <ggdlike: freq must be non-negative, one element per element of x.> ggdlike([1 2], [1 2], [1 -1])
%!error <ggdlike: ggdlike needs two arguments> ggdlike([1 2])
