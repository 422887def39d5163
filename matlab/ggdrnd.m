function r = ggdrnd(R, beta, m, n, varargin)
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
%   sign comes from the trial's uniform.  Only rand and randn are called, in
%   a fixed order, the same for scalar parameters and arrays of them:
%   rand('state', s) and randn('state', s) in Octave, or rng(s) in MATLAB,
%   make the draws reproducible.  The compiled module ggdcore makes those
%   calls, tests the trials and transforms them.
%
%   Arguments:
%     R     the exponent, real array; valid where 0 < R < Inf.
%     beta  the rate, real array; valid where 0 < beta < Inf.
%     m, n, ...  the size of r: non-negative whole numbers, or one row
%           vector of them.  R and beta must then be scalars or of that size.
%   Where R or beta is not valid, r is NaN.  r is single when R or beta is.
%
%   Errors (identifier: meaning):
%     ggdrnd:Usage         fewer than two arguments; the usage is shown.
%     ggdrnd:BadR, ggdrnd:BadBeta
%                          that argument is not a real numeric array.
%     ggdrnd:SizeMismatch  R and beta differ in size, or are not scalars and
%                          differ from the size asked for.
%     ggdrnd:BadSize       the sizes are not non-negative whole numbers.
%     ggdrnd:TooLarge      no memory holds the result.
%     ggdrnd:Generator     rand and randn gave no accepted trial in 64 rounds
%                          (they do not draw uniform and normal numbers).
%     ggdrnd:NoModule      the compiled module ggdcore is not on the path.
%   An error of rand or randn themselves reaches the caller as it is.
%
%   Example:
%     randn('state', 1); rand('state', 1);   % in MATLAB: rng(1)
%     r = ggdrnd(0.5, 1, 1e5, 1);
%     [mean(r), var(r)]                      % near 0 and 120, ggdstat(0.5, 1)
%
%   See also GGDPDF, GGDCDF, GGDSTAT, GGDFIT, RAND, RANDN.
% The common call, ggdrnd(R, beta, m, n) with real double scalars: the module checks
% the arguments itself and draws, and any other call (a refusal, a failure) takes
% the checked path below, which says what is wrong.  Each statement here costs the
% interpreter microseconds.
% The short path: valid double parameters of one element or of the result's size,
% two whole dimensions (m alone is m-by-m).  The module refuses anything else before
% it draws, and the checked path below then draws the same numbers.
if nargin == 4
  fast = true;
elseif nargin == 3
  fast = numel(m) <= 2 && isscalar(R) && isscalar(beta);
elseif nargin == 2
  fast = isscalar(beta) || isequal(size(beta), size(R));
else
  fast = false;
end
if fast
  try
    if nargin == 4
      [r, drawn] = ggdcore(7, R, beta, m, n);
    elseif nargin == 2
      [r, drawn] = ggdcore(7, R, beta, size(R, 1), size(R, 2));
    elseif isscalar(m)
      [r, drawn] = ggdcore(7, R, beta, m, m);
    else
      [r, drawn] = ggdcore(7, R, beta, m(1), m(2));
    end
    if drawn
      return
    end
  catch
  end
end
if nargin < 2
  ggd_usage('ggdrnd');
end
[cls, sz] = ggd_common_size('ggdrnd', {'R', 'beta'}, R, beta);
if nargin > 2
  if nargin == 3
    dims = {m};
  else
    dims = [{m, n} varargin];
  end
  dims = result_size(dims);
  if ~(isscalar(R) && isscalar(beta)) && ~isequal(sz, dims)
    error('ggdrnd:SizeMismatch', ['ggdrnd: R and beta must be scalars or %s arrays ' ...
          'for a %s result, not %s; pass scalars or arrays of the size asked for.'], ...
          ggd_dims(dims), ggd_dims(dims), ggd_dims(sz));
  end
  sz = dims;
end
% A dimension or a count beyond 2^53 is not a whole number of the doubles: no
% host holds such an array.
if any(sz > flintmax) || prod(sz) > flintmax
  too_large(sz);
end
% Module sizes: the rows, and every further dimension in the columns.
rows = sz(1);
cols = prod(sz(2:end));
try
  R = full(double(R));
  beta = full(double(beta));
  valid = ggd_valid(R, beta);
  if isscalar(valid) && valid
    % Scalar parameters: one draw for every element, the parameters as they are.
    [r, drawn] = ggdcore(7, R, beta, rows, cols);
    r = reshape(r, sz);
  else
    r = NaN(sz);
    k = find(valid);
    drawn = true;
    if ~isempty(k)
      [v, drawn] = ggdcore(7, at(R(:), k), at(beta(:), k), numel(k), 1);
      r(k) = v;
    end
  end
  if strcmp(cls, 'single')
    r = single(r);
  end
catch err
  if exist('ggdcore') ~= 3
    ggd_no_module('ggdrnd', 'ggdcore');
  end
  if ggd_out_of_memory(err)
    too_large(sz);
  end
  rethrow(err);
end
if ~drawn
  error('ggdrnd:Generator', ['ggdrnd: rand and randn gave no accepted trial ' ...
        'in 64 rounds; they do not draw uniform and normal numbers.']);
end
end

function too_large(sz)
% The error for a result that no memory holds.
text = ggd_dims(sz);
if numel(sz) > 6
  text = sprintf('%d-dimensional', numel(sz));
end
error('ggdrnd:TooLarge', ['ggdrnd: a %s result (%.4g elements) does not fit in ' ...
      'memory; ask for fewer draws.'], text, prod(sz));
end

function sz = result_size(dims)
% The size of the result from the dimension arguments: m alone gives m-by-m,
% m, n, ... or one vector [m n ...] gives that size.
if isscalar(dims)
  sz = dims{1};
  form = isvector(sz);
else
  try
    sz = [dims{:}];
  catch
    sz = {};
  end
  % one scalar for each argument, all integers if any is (int8(3) and 2.5
  % would make the whole numbers int8([3 3]))
  form = numel(sz) == numel(dims) ...
         && (isfloat(sz) || all(cellfun(@(v) isinteger(v) || islogical(v), dims)));
end
if ~(form && (isnumeric(sz) || islogical(sz)) && isreal(sz)) ...
   || ~all(sz >= 0 & sz == fix(sz) & sz < Inf)
  error('ggdrnd:BadSize', ['ggdrnd: the size must be non-negative whole numbers ' ...
        'm, n, ... or one vector [m n ...]; for example ggdrnd(R, beta, 1000, 1).']);
end
sz = double(sz(:)');
if isscalar(sz)
  sz = [sz sz];
end
end

function v = at(v, k)
% The elements k of a parameter, or the parameter itself when it is a scalar
% (which stands for every element).
if ~isscalar(v)
  v = v(k);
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

%!test  % scalar parameters and arrays of them make the same calls: the same draws
%! for R = [0.5 2]
%!   randn('state', 5); rand('state', 5);
%!   a = ggdrnd(R, 1.5, 70000, 1);
%!   randn('state', 5); rand('state', 5);
%!   assert(ggdrnd(R * ones(70000, 1), 1.5), a);
%! end

%!test  % the checked path (sizes as one vector) and the fast one make the same calls
%! randn('state', 11); rand('state', 11);
%! a = ggdrnd(8, 0.5, [300 2]);
%! randn('state', 11); rand('state', 11);
%! assert(ggdrnd(8, 0.5, 300, 2), a);

%!test  % the limits of R: every draw Inf below R = 5.6e-309, uniform on [-1, 1] as R grows
%! assert(abs(ggdrnd(1e-309, 1, 1, 100)), Inf(1, 100));
%! x = ggdrnd(1e308, 1, 1e4, 1);
%! assert(all(abs(x) <= 1) && mean(x < 0) > 0.45 && mean(x < 0) < 0.55);
%! assert(mean(abs(x) < 0.5) > 0.45 && mean(abs(x) < 0.5) < 0.55);

%!test  % tiny gamma variates keep their size instead of underflowing to 0
%! randn('state', 3); rand('state', 3);
%! x = ggdrnd(40, 1, 1e4, 1);
%! assert(all(x ~= 0 & isfinite(x)));
%! assert(all(abs(x) < 1.5));

%!test  % a randn whose trials are never accepted: an error after 64 rounds, not a hang
%! d = tempname();
%! mkdir(d);
%! f = fopen(fullfile(d, 'randn.m'), 'w');
%! fprintf(f, 'function x = randn(m, n)\nx = 100 * ones(m, n);\nend\n');
%! fclose(f);
%! addpath(d);
%! try
%!   ggdrnd(2, 1, 10, 1);
%!   id = '';
%! catch err
%!   id = err.identifier;
%! end
%! rmpath(d);
%! delete(fullfile(d, 'randn.m'));
%! rmdir(d);
%! assert(id, 'ggdrnd:Generator');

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
%!error id=ggdrnd:SizeMismatch ggdrnd([1 2], [1 2 3])
%!error id=ggdrnd:BadR ggdrnd(1i, 1)
%!error id=ggdrnd:BadSize ggdrnd(1, 1, -1)
%!error id=ggdrnd:BadSize ggdrnd(1, 1, 2.5, 1)
%!error id=ggdrnd:BadSize ggdrnd(1, 1, [2 3], 1)
%!error <ggdrnd: R and beta must be scalars or 3x1 arrays for a 3x1 result, not 1x2> ggdrnd([1 2], 1, 3, 1)
%!error id=ggdrnd:Usage ggdrnd(1)
%!error id=ggdrnd:TooLarge ggdrnd(2, 0.5, 2^31)
