function r = ggdrnd(R, beta, varargin)
% GGDRND  Random draws from the exponential-power distribution.
%   r = ggdrnd(R, beta)
%   r = ggdrnd(R, beta, m)
%   r = ggdrnd(R, beta, m, n, ...)
%   r = ggdrnd(R, beta, [m n ...])
%
%   Draws from the zero-centred exponential-power distribution with exponent
%   R and rate beta, density R * beta^(1/R) / (2*gamma(1/R)) * exp(-beta *
%   abs(x)^R).  Without sizes r has the common size of R and beta; m alone
%   gives an m-by-m array, as rand(m) does.  In scale form, s = beta^(-1/R)
%   (the scale of scipy.stats.gennorm with shape R).
%
%   Method: beta*abs(X)^R is a gamma variate G of shape a = 1/R, so
%   X = S * (G/beta)^(1/R) with an independent random sign S.  G comes from
%   Marsaglia and Tsang's method (ACM TOMS 26, 2000), which takes one randn
%   and one rand value per trial and accepts more than 95 % of the trials;
%   for a < 1 it draws G of shape a + 1 and multiplies by U^(1/a), U = rand.
%   G is kept in logarithms, so that a tiny G does not underflow to 0.  The
%   sign is rand < 1/2.  Only rand and randn are called, in a fixed order:
%   rand('state', s) and randn('state', s) in Octave, or rng(s) in MATLAB,
%   make the draws reproducible.
%
%   Arguments:
%     R     the exponent, real array; valid where 0 < R < Inf.
%     beta  the rate, real array; valid where 0 < beta < Inf.
%     m, n, ...  the size of r: non-negative whole numbers, or one row
%           vector of them.  R and beta must then be scalars or of that size.
%   Where R or beta is not valid, r is NaN.  r is single when R or beta is.
%
%   Errors:
%     ggdrnd: R and beta must be real numeric arrays.
%     ggdrnd: R and beta must be of common size or scalars.
%     ggdrnd: dimensions must be non-negative whole numbers.
%     ggdrnd: R and beta must be scalars or of the size of the result.
%
%   Example:
%     randn('state', 1); rand('state', 1);   % in MATLAB: rng(1)
%     r = ggdrnd(0.5, 1, 1e5, 1);
%     [mean(r), var(r)]                      % near 0 and 120, ggdstat(0.5, 1)
%
%   See also GGDPDF, GGDCDF, GGDSTAT, GGDFIT, RAND, RANDN.
if nargin < 2
  error('ggdrnd: ggdrnd needs at least two arguments, ggdrnd(R, beta).');
end
[cls, R, beta] = ggd_common_size('ggdrnd', 'R and beta', R, beta);
if isempty(varargin)
  sz = size(R);
else
  if numel(varargin) == 1
    sz = varargin{1};
    if isscalar(sz)
      sz = [sz sz];
    end
  else
    sz = varargin;
    if ~all(cellfun(@(v) (isnumeric(v) || islogical(v)) && isscalar(v), sz))
      error('ggdrnd: dimensions must be non-negative whole numbers.');
    end
    sz = cell2mat(cellfun(@double, sz, 'UniformOutput', false));
  end
  if ~(isnumeric(sz) || islogical(sz)) || ~isreal(sz) || isempty(sz) ...
     || ~isvector(sz) || any(sz < 0 | sz ~= fix(sz) | ~isfinite(sz))
    error('ggdrnd: dimensions must be non-negative whole numbers.');
  end
  sz = double(sz(:)');
  if numel(sz) == 1
    sz = [sz 1];
  end
  if isscalar(R)
    R = repmat(R, sz);
    beta = repmat(beta, sz);
  elseif ~isequal(size(R), sz)
    error('ggdrnd: R and beta must be scalars or of the size of the result.');
  end
end

r = NaN(sz);
k = find(R > 0 & R < Inf & beta > 0 & beta < Inf);
if ~isempty(k)
  a = 1 ./ R(k);
  logg = reshape(log_gamma_draws(a), size(a));
  x = exp((logg - log(beta(k))) ./ R(k));
  negative = rand(size(x)) < 0.5;
  x(negative) = -x(negative);
  r(k) = x;
end
r = cast(r, cls);
end

function logg = log_gamma_draws(a)
% Logarithms of gamma variates of shapes a (a column), by Marsaglia and
% Tsang's method: with d = b - 1/3, c = 1/sqrt(9d) and b = max(a, a + 1 for
% a < 1), v = (1 + c*n)^3 for a standard normal n is accepted when v > 0
% and log(U) < n^2/2 + d - d*v + d*log(v); then d*v is Gamma(b).
a = a(:);
boost = a < 1;
b = a;
b(boost) = a(boost) + 1;
d = b - 1/3;
c = 1 ./ sqrt(9 * d);
logg = zeros(size(a));
pending = (1:numel(a))';
while ~isempty(pending)
  n = randn(size(pending));
  u = rand(size(pending));
  v = (1 + c(pending) .* n) .^ 3;
  dp = d(pending);
  ok = v > 0;
  ok(ok) = log(u(ok)) < n(ok) .^ 2 / 2 + dp(ok) - dp(ok) .* v(ok) + dp(ok) .* log(v(ok));
  logg(pending(ok)) = log(dp(ok) .* v(ok));
  pending = pending(~ok);
end
% Gamma(a) = Gamma(a + 1) * U^(1/a) for a < 1.
if any(boost)
  logg(boost) = logg(boost) + log(rand(nnz(boost), 1)) ./ a(boost);
end
end

%!test  % Kolmogorov-Smirnov test against the exact cdf, 1e5 draws each
%! randn('state', 42);
%! rand('state', 42);
%! n = 1e5;
%! for R = [0.5 1 2 8]
%!   x = sort(ggdrnd(R, 1.5, n, 1));
%!   F = ggdcdf(x, R, 1.5);
%!   D = max(max((1:n)' / n - F), max(F - (0:n-1)' / n));
%!   % 1.63/sqrt(n): the 1 % critical value of the KS statistic
%!   assert(D < 1.63 / sqrt(n));
%! end

%!test  % the same states give the same draws
%! randn('state', 7); rand('state', 7);
%! a = ggdrnd([0.3 1 4], 2);
%! randn('state', 7); rand('state', 7);
%! assert(ggdrnd([0.3 1 4], 2), a);

%!test  % tiny gamma variates keep their size instead of underflowing to 0
%! randn('state', 3); rand('state', 3);
%! x = ggdrnd(40, 1, 1e4, 1);
%! assert(all(x ~= 0 & isfinite(x)));
%! assert(all(abs(x) < 1.5));

%!assert (size(ggdrnd(1, 1)), [1 1])
%!assert (size(ggdrnd(1, 1, 3)), [3 3])
%!assert (size(ggdrnd(1, 1, 2, 3, 4)), [2 3 4])
%!assert (size(ggdrnd(1, 1, [2 5])), [2 5])
%!assert (size(ggdrnd(1, 1, 0, 3)), [0 3])
%!assert (size(ggdrnd([1 2; 3 4], 1)), [2 2])
%!assert (size(ggdrnd(ones(2, 3), 1, [2 3])), [2 3])
%!test
%! r = ggdrnd([1 0 -1 NaN Inf 1 1], [1 1 1 1 1 0 NaN]);
%! assert(isfinite(r(1)) && all(isnan(r(2:end))));
%!assert (class(ggdrnd(single(2), 1)), 'single')
%!error <ggdrnd: R and beta must be of common size or scalars.> ggdrnd([1 2], [1 2 3])
%!error <ggdrnd: R and beta must be real numeric arrays.> ggdrnd(1i, 1)
%!error <ggdrnd: dimensions must be non-negative whole numbers.> ggdrnd(1, 1, -1)
%!error <ggdrnd: dimensions must be non-negative whole numbers.> ggdrnd(1, 1, 2.5, 1)
%!error <ggdrnd: dimensions must be non-negative whole numbers.> ggdrnd(1, 1, [2 3], 1)
%!error <ggdrnd: R and beta must be scalars or of the size of the result.> ggdrnd([1 2], 1, 3, 1)
%!error <ggdrnd: ggdrnd needs at least two arguments> ggdrnd(1)
