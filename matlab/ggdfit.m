function [phat, pci] = ggdfit(x, varargin)
% GGDFIT  Maximum-likelihood fit of the exponential-power distribution, with intervals.
%   phat = ggdfit(x)
%   [phat, pci] = ggdfit(x)
%   [phat, pci] = ggdfit(x, alpha)
%   [phat, pci] = ggdfit(x, alpha, censoring)
%   [phat, pci] = ggdfit(x, alpha, censoring, freq)
%   [phat, pci] = ggdfit(..., 'Resolution', delta)
%
%   Fits the zero-centred exponential-power (generalized Gaussian) density
%
%       p(x) = R * beta^(1/R) / (2 * gamma(1/R)) * exp(-beta * abs(x)^R)
%
%   to the samples x and returns phat = [R beta] and 100*(1 - alpha) %
%   confidence bounds pci = [R_lower beta_lower; R_upper beta_upper].  R is
%   the exponent (2: normal, 1: Laplace), beta the rate; the scale-based
%   form has s = beta^(-1/R), the scale of scipy.stats.gennorm with shape R.
%
%   phat is the result of kolvar(x), or of wkolvar(x, freq) when freq is
%   given, bit for bit.  The bounds come from the normal approximation on
%   the logarithms of R and beta, whose covariance is the inverse Fisher
%   information (ggdlike), so both bounds are positive:
%   R * exp(-+ z * se(R) / R) with z = sqrt(2) * erfcinv(alpha).
%
%   Quantized data.  With 'Resolution', delta each sample stands for the
%   cell [x - delta/2, x + delta/2] of a grid of step delta (an image of
%   integers: 1; sound of 16-bit integers: 1; a transform of them: the step
%   of its coefficients), and ggdfit maximizes the likelihood of the cells,
%
%       sum(freq .* log(F(x + delta/2) - F(x - delta/2))),
%
%   F the cdf (ggdcdf), over R and beta by Newton's method on the distinct
%   values and their counts, starting from the plain fit of the cells' mean
%   magnitudes; pci then comes from the observed information of that
%   likelihood.  A plain fit of such data fails: a point mass at 0 has no
%   density, and exact zeros drive the exponent towards 0.  As delta -> 0
%   the cell fit tends to the plain fit.
%
%   Arguments:
%     x          the samples: a real numeric or logical array of any class
%                and shape, all finite; every element is fitted, as x(:).
%     alpha      optional, between 0 and 1; default 0.05 (95 % bounds).
%     censoring  optional; this fit knows no censoring, so censoring must be
%                empty or all zero.
%     freq       optional frequency of each sample, non-negative, one per
%                element of x (a sample of frequency 0 is left out).
%     delta      with 'Resolution': the step of the grid, a positive number.
%   Empty alpha, censoring or freq take the defaults.  The name-value pair
%   may also come straight after x: ggdfit(x, 'Resolution', 1).
%
%   Warnings (the fit still returns):
%     ggdfit:cap    R is at the cap 20 of the search: no maximum below it,
%                   the data are flatter than any density of the family
%                   (e.g. uniform data).
%     ggdfit:zeros  exact zeros in x drove R towards 0 (below 0.05); the
%                   remedy for quantized data is 'Resolution'.
%
%   Example:
%     randn('state', 1);                    % in MATLAB: rng(1)
%     x = randn(1e4, 1);
%     [phat, pci] = ggdfit(x)               % R near 2, beta near 0.5
%     q = round(10 * x);                    % quantized: 4 % zeros
%     phat = ggdfit(q, 'Resolution', 1)     % R near 2, beta near 0.005
%
%   See also KOLVAR, WKOLVAR, GGDLIKE, GGDPDF, GGDCDF, GGDINV, GGDRND.

% Name-value pairs begin at the first text argument.
named = find(cellfun(@ischar, varargin), 1);
if isempty(named)
  named = numel(varargin) + 1;
end
positional = varargin(1:named - 1);
pairs = varargin(named:end);
if numel(positional) > 3
  error('ggdfit: too many arguments before the name-value pairs; the call is ggdfit(x, alpha, censoring, freq, ''Resolution'', delta).');
end
positional(end + 1:3) = {[]};
[alpha, censoring, freq] = deal(positional{:});
delta = [];
for k = 1:2:numel(pairs)
  if ~ischar(pairs{k}) || ~strcmpi(pairs{k}, 'Resolution')
    error('ggdfit: unknown option; the option is ''Resolution''.');
  end
  if k == numel(pairs)
    error('ggdfit: ''Resolution'' needs a value, the step delta of the grid.');
  end
  delta = pairs{k + 1};
  if ~(isnumeric(delta) && isreal(delta) && isscalar(delta) && delta > 0 && delta < Inf)
    error('ggdfit: the resolution delta must be a positive finite number.');
  end
  delta = double(delta);
end

if ~(isnumeric(x) || islogical(x))
  error('ggdfit: x must be a real numeric or logical array.');
end
if ~isreal(x)
  error('ggdfit: x is complex; fit its real and imaginary parts, real(x) and imag(x), separately or together as [real(x(:)); imag(x(:))].');
end
if isempty(x)
  error('ggdfit: x is empty; there is nothing to fit.');
end
x = double(x(:));
if ~all(isfinite(x))
  error('ggdfit: x holds NaN or Inf; leave them out, e.g. ggdfit(x(isfinite(x))).');
end
if isempty(alpha)
  alpha = 0.05;
elseif ~(isnumeric(alpha) && isreal(alpha) && isscalar(alpha) && alpha > 0 && alpha < 1)
  error('ggdfit: alpha must be a number between 0 and 1.');
end
if ~isempty(censoring) && ((~isnumeric(censoring) && ~islogical(censoring)) || any(censoring(:) ~= 0))
  error('ggdfit: this fit knows no censoring; censoring must be empty or all zero.');
end
weighted = ~isempty(freq);
if weighted
  if ~(isnumeric(freq) || islogical(freq)) || ~isreal(freq) || numel(freq) ~= numel(x) ...
     || ~all(freq(:) >= 0 & freq(:) < Inf)
    error('ggdfit: freq must be finite and non-negative, one element per element of x.');
  end
  freq = double(freq(:));
  if ~any(freq > 0)
    error('ggdfit: every frequency is 0; there is nothing to fit.');
  end
  % A sample of frequency 0 adds exactly 0 to every sum of wkolvar.
  x = x(freq > 0);
  freq = freq(freq > 0);
else
  freq = ones(size(x));
end
module = 'kolvar';
if weighted || ~isempty(delta)
  module = 'wkolvar';
end
if exist(module) ~= 3 %#ok<EXIST>
  error('ggdfit: the module %s is not on the path; build it (build_kolvar) and add its folder with addpath.', module);
end
z = sqrt(2) * erfcinv(alpha);

if isempty(delta)
  if weighted
    [R, beta] = wkolvar(x, freq);
  else
    [R, beta] = kolvar(x);
  end
  phat = [R beta];
  zeros_seen = sum(freq(x == 0));
  if R == 20
    warning('ggdfit:cap', ['ggdfit: the likelihood has no maximum below the cap R = 20 ' ...
            'of the search: the data are flatter than any exponential-power density.']);
  elseif zeros_seen > 0 && R < 0.05
    warning('ggdfit:zeros', ['ggdfit: %g exact zeros drove R towards 0 (R = %g): a point ' ...
            'mass at 0 has no density.  Quantized data need their grid step: ' ...
            'ggdfit(x, ''Resolution'', delta).'], zeros_seen, R);
  end
  if nargout > 1
    [~, avar] = ggdlike(phat, x, freq);
    se = sqrt(diag(avar))' ./ phat;
    pci = [phat .* exp(-z * se); phat .* exp(z * se)];
  end
  return
end

[phat, cov_log] = cell_fit(x, freq, delta);
if phat(1) == 20
  warning('ggdfit:cap', ['ggdfit: the likelihood of the cells has no maximum below the ' ...
          'cap R = 20: the data are flatter than any exponential-power density.']);
end
se = sqrt(diag(cov_log))';
pci = [phat .* exp(-z * se); phat .* exp(z * se)];
end

function [phat, cov_log] = cell_fit(x, freq, delta)
% The maximum of L = sum(c .* log(cell probability)) over theta = [log(R),
% log(s)], s = beta^(-1/R) the scale (R and s are far less correlated than R
% and beta), by Newton's method with a central-difference gradient and
% Hessian (steps of 1e-4 in both logarithms) and halving of steps that do
% not increase L.  cov_log is the covariance of [log(R) log(beta)] from the
% observed information -Hessian at the maximum.
[u, ~, j] = unique(x);
c = accumarray(j, freq);
if all(abs(u) < delta / 2)
  error('ggdfit: every sample lies in the cell of 0 at this resolution; there is nothing to fit.');
end
% Start: the weighted plain fit of the magnitudes, the cell of 0 by the mean
% magnitude in it, delta/4.
v = abs(u);
v(v < delta / 4) = delta / 4;
[R0, beta0] = wkolvar(v, c);
R0 = min(max(R0, 0.1), 10);
beta0 = sum(c) / (R0 * sum(c .* v .^ R0));
theta = [log(R0); -log(beta0) / R0];
top = log(20);
L = objective(theta);
h = 1e-4;
for iter = 1:100
  [g, H] = derivatives(theta, L);
  if all(eig(H) < 0)
    step = -H \ g;
  else
    step = -(H - (max(eig(H)) + abs(min(eig(H))) + 1) * eye(2)) \ g;
  end
  % The exponent stays at or below the cap.
  if theta(1) + step(1) > top
    step = step * max(top - theta(1), 0) / step(1);
  end
  improved = false;
  for halving = 1:40
    trial = theta + step;
    trial(1) = min(trial(1), top);
    Lt = objective(trial);
    if Lt >= L
      improved = true;
      break
    end
    step = step / 2;
  end
  if ~improved
    break
  end
  moved = max(abs(trial - theta));
  theta = trial;
  L = Lt;
  if moved < 1e-10
    break
  end
end
[~, H] = derivatives(theta, L);
R = exp(theta(1));
if theta(1) >= top - 1e-12
  R = 20;
end
beta = exp(-R * theta(2));
phat = [R beta];
% log(beta) = -R*log(s): the Jacobian of [log(R) log(beta)] by theta.
J = [1 0; log(beta) -R];
cov_log = J * inv(-H) * J';

  function L = objective(theta)
    R = exp(theta(1));
    beta = exp(-R * theta(2));
    L = sum(c .* ggd_cells(u, delta, R, beta));
    if isnan(L)
      L = -Inf;
    end
  end

  function [g, H] = derivatives(theta, L0)
    e = h * eye(2);
    f = zeros(2, 2);   % f(i, 1) at theta + e_i, f(i, 2) at theta - e_i
    for i = 1:2
      f(i, 1) = objective(theta + e(:, i));
      f(i, 2) = objective(theta - e(:, i));
    end
    g = (f(:, 1) - f(:, 2)) / (2 * h);
    H = zeros(2);
    for i = 1:2
      H(i, i) = (f(i, 1) - 2 * L0 + f(i, 2)) / h^2;
    end
    H(1, 2) = (objective(theta + e(:, 1) + e(:, 2)) - objective(theta + e(:, 1) - e(:, 2)) ...
               - objective(theta - e(:, 1) + e(:, 2)) + objective(theta - e(:, 1) - e(:, 2))) / (4 * h^2);
    H(2, 1) = H(1, 2);
  end
end

%!test  % phat is the modules' result, bit for bit, in every class of data
%! randn('state', 21); rand('state', 21);
%! x = ggdrnd(1.3, 0.8, 500, 1);
%! [R, beta] = kolvar(x);
%! assert(ggdfit(x), [R beta]);
%! assert(ggdfit(reshape(x, 20, 25)), [R beta]);
%! im = int16(round(40 * reshape(x, 25, 20)));
%! [R, beta] = kolvar(double(im(:)));
%! assert(ggdfit(im), [R beta]);
%! [R, beta] = kolvar(double(single(x)));
%! assert(ggdfit(single(x)), [R beta]);
%! f = mod(1:500, 4)';
%! [R, beta] = wkolvar(x, f);
%! assert(ggdfit(x, [], [], f), [R beta]);
%! assert(ggdfit(x, 0.05, zeros(size(x)), f), [R beta]);

%!test  % a sample of frequency 0 is left out, even a zero or an infinite one
%! x = [0.5 -1.25 2 0.75 -0.3]';
%! f = [2 1 3 1 2]';
%! [R, beta] = wkolvar(x, f);
%! assert(ggdfit([x; 0; 4], [], [], [f; 0; 0]), [R beta]);

%!test  % intervals: ordered, positive, wider for smaller alpha
%! randn('state', 4); rand('state', 4);
%! x = ggdrnd(0.8, 2, 1000, 1);
%! [phat, pci] = ggdfit(x);
%! [~, pci99] = ggdfit(x, 0.01);
%! assert(size(pci), [2 2]);
%! assert(all(0 < pci(1, :) & pci(1, :) < phat & phat < pci(2, :)));
%! assert(all(pci99(1, :) < pci(1, :) & pci(2, :) < pci99(2, :)));
%! [~, avar] = ggdlike(phat, x);
%! assert(log(pci(2, :) ./ pci(1, :)), 2 * 1.959963984540054 * sqrt(diag(avar))' ./ phat, 1e-12);

%!test  % coverage of the 95 % intervals: 1000 replicates of 400 samples
%! for p = [0.5 1; 1 2; 2 0.5]'
%!   randn('state', 5); rand('state', 5);
%!   hit = [0 0];
%!   for r = 1:1000
%!     [~, pci] = ggdfit(ggdrnd(p(1), p(2), 400, 1));
%!     hit = hit + (pci(1, :) <= p' & p' <= pci(2, :));
%!   end
%!   assert(all(930 <= hit & hit <= 970), sprintf('R %g: %d %d of 1000', p(1), hit));
%! end

%!test  % no warning for clean data; the cap for uniform data; zeros drive R to 0
%! randn('state', 6); rand('state', 6);
%! lastwarn('');
%! ggdfit(randn(1000, 1));
%! assert(lastwarn(), '');
%! state = warning();
%! warning('off', 'ggdfit:cap');
%! warning('off', 'ggdfit:zeros');
%! phat = ggdfit(2 * rand(1000, 1) - 1);
%! assert(phat(1), 20);
%! phat = ggdfit(round(10 * randn(1e4, 1)));
%! warning(state);
%! assert(phat(1) < 0.05);
%!warning id=ggdfit:zeros ggdfit([0 0 1 2 -3 0.5]);
%!warning <'Resolution'> ggdfit([0 0 1 2 -3 0.5]);
%!warning id=ggdfit:cap ggdfit(1:10);
%!warning <R = 20> ggdfit(1:10);
%!warning id=ggdfit:cap ggdfit(round(20 * rand(2000, 1) - 10), 'Resolution', 1);

%!test  % Resolution recovers the exponent of quantized data within sampling error
%! randn('state', 8); rand('state', 8);
%! q = round(2 * ggdrnd(0.7, 1, 2e4, 1)) / 2;
%! state = warning('off', 'ggdfit:zeros');
%! plain = ggdfit(q);
%! warning(state);
%! assert(plain(1) < 0.05);
%! [phat, pci] = ggdfit(q, 'Resolution', 0.5);
%! se = (pci(2, :) - pci(1, :)) / (2 * 1.96);
%! assert(abs(phat - [0.7 1]) < 4 * se);
%! assert(0.005 < se(1) && se(1) < 0.05);
%! % the distinct values with their counts give the same fit
%! [u, ~, j] = unique(q);
%! [phat2, pci2] = ggdfit(u, [], [], accumarray(j, 1), 'Resolution', 0.5);
%! assert(phat2, phat, 1e-6 * phat);
%! assert(pci2, pci, 1e-6 * pci);
%! % so do the mirrored data; two far outliers, whose cells have probabilities
%! % near 1e-20 (beyond what 1 - F keeps), leave a finite fit that they move
%! % by about 2 se
%! assert(ggdfit(-q, 'Resolution', 0.5), phat, 1e-9 * phat);
%! far = round(2 * ggdinv(1e-20, 0.7, 1)) / 2;
%! phat3 = ggdfit([q; far; -far], 'Resolution', 0.5);
%! assert(all(isfinite(phat3)) && abs(phat3(1) - phat(1)) < 4 * se(1));

%!test  % a vanishing resolution tends to the plain fit
%! randn('state', 9); rand('state', 9);
%! x = ggdrnd(1.5, 1, 5000, 1);
%! assert(ggdfit(x, 'Resolution', 1e-6), ggdfit(x), 1e-5 * ggdfit(x));

%!test  % images of integers, full of zeros: the 2x2 Haar detail of a smooth ramp plus noise
%! randn('state', 10); rand('state', 10);
%! im = uint8(min(max(round(128 + 20 * randn(200, 200) + (1:200)' * ones(1, 200) / 4), 0), 255));
%! d = double(im(1:2:end, 1:2:end)) - double(im(2:2:end, 1:2:end)) ...
%!     - double(im(1:2:end, 2:2:end)) + double(im(2:2:end, 2:2:end));
%! phat = ggdfit(d / 2, 'Resolution', 0.5);
%! % the detail of independent normal noise is normal: R = 2, variance 20^2
%! [~, v] = ggdstat(phat(1), phat(2));
%! assert(abs(phat(1) - 2) < 0.1 && abs(sqrt(v) / 20 - 1) < 0.05);

%!test  % uniform quantized data reach the cap
%! rand('state', 12);
%! state = warning('off', 'ggdfit:cap');
%! phat = ggdfit(round(20 * rand(2000, 1) - 10), 'Resolution', 1);
%! warning(state);
%! assert(phat(1), 20);

%!error <ggdfit: x is complex> ggdfit([1 2i])
%!error <ggdfit: x is empty> ggdfit([])
%!error <ggdfit: x holds NaN or Inf> ggdfit([1 NaN 2])
%!error <ggdfit: x holds NaN or Inf> ggdfit([1 -Inf 2])
%!error <ggdfit: x must be a real numeric or logical array.> ggdfit({1, 2})
%!error <ggdfit: this fit knows no censoring> ggdfit([1 2 3], 0.05, [0 1 0])
%!error <ggdfit: alpha must be a number between 0 and 1.> ggdfit([1 2 3], 1.5)
%!error <ggdfit: freq must be finite and non-negative> ggdfit([1 2 3], [], [], [1 2])
%!error <ggdfit: freq must be finite and non-negative> ggdfit([1 2 3], [], [], [1 -2 1])
%!error <ggdfit: every frequency is 0> ggdfit([1 2 3], [], [], [0 0 0])
%!error <ggdfit: unknown option> ggdfit([1 2 3], 'Resoluton', 1)
%!error <ggdfit: 'Resolution' needs a value> ggdfit([1 2 3], 'Resolution')
%!error <ggdfit: the resolution delta must be a positive finite number.> ggdfit([1 2 3], 'Resolution', 0)
%!error <ggdfit: every sample lies in the cell of 0> ggdfit([0 0 0.1], 'Resolution', 1)
%!error <ggdfit: too many arguments> ggdfit([1 2 3], 0.05, [], [], 1)
