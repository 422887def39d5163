function [phat, pci, info] = ggdfit(x, varargin)
% GGDFIT  Maximum-likelihood fit of the exponential-power distribution, with intervals.
%   phat = ggdfit(x)
%   [phat, pci] = ggdfit(x)
%   [phat, pci] = ggdfit(x, alpha)
%   [phat, pci] = ggdfit(x, alpha, censoring)
%   [phat, pci] = ggdfit(x, alpha, censoring, freq)
%   [phat, pci] = ggdfit(..., 'Resolution', delta)
%   [phat, pci] = ggdfit(..., 'Columns', true)
%   [phat, pci, info] = ggdfit(..., 'Location', loc)
%   [phat, pci, info] = ggdfit(..., 'Location', 'fit')
%   [phat, pci, info] = ggdfit(..., 'R', r)
%   [phat, pci, info] = ggdfit(..., 'Beta', b)
%
%   Fits the zero-centred exponential-power (generalized Gaussian) density
%
%       p(x) = R * beta^(1/R) / (2 * gamma(1/R)) * exp(-beta * abs(x)^R)
%
%   to the observations x by maximum likelihood and returns phat = [R beta]
%   and 100*(1 - alpha) % confidence bounds pci = [R_lower beta_lower;
%   R_upper beta_upper].  R is the exponent (2: normal, 1: Laplace), beta the
%   rate; the scale-based form has s = beta^(-1/R), the scale of
%   scipy.stats.gennorm with shape R.
%
%   Observations.  Each element of x is one of three kinds, and counts
%   freq times:
%     exact     the value x itself; it contributes its density p(x);
%     cell      with 'Resolution', delta: x stands for the cell
%               [x - delta/2, x + delta/2] of a grid of step delta (an image
%               of integers: 1; 16-bit sound: 1; a transform of them: the
%               step of its coefficients), which contributes its probability;
%     censored  where censoring is true: the true value lies at or beyond x,
%               away from 0 (abs(X) >= abs(x), with the sign of x; with a
%               resolution, beyond the inner edge of its cell, abs(X) >=
%               abs(x) - delta/2), e.g. a clipped sample; it contributes the
%               probability of that tail.
%   ggdfit maximizes the sum of freq .* log(contribution) (ggdlike gives it)
%   over R and beta.
%
%   Exact samples without censoring give phat = kolvar(x), or wkolvar(x,
%   freq) with the samples of frequency 0 left out, bit for bit (warning
%   ggdfit:higherElsewhere where the likelihood is higher at another R of the
%   search).  Otherwise the profile likelihood is scanned over R from 2^-32 to
%   the cap 20 and its highest point polished by Newton steps in log(R) and
%   log(beta).  A plain fit of quantized data fails: a point mass at 0
%   has no density, and exact zeros drive the exponent towards 0 (kolvar then
%   returns a collapsed R near 1e-16 by design); with 'Resolution' the cells
%   have bounded probabilities, and as delta -> 0 the cell fit tends to the
%   plain one.
%
%   The bounds come from the normal approximation on the logarithms of R and
%   beta, with the covariance avar of ggdlike at phat (the inverse of the
%   observed information), so both bounds are positive:
%   R * exp(-+ z * se(R) / R), se(R) = sqrt(avar(1, 1)), z the upper
%   alpha/2 quantile of the standard normal distribution; likewise for beta.
%   Where a variance is not positive (exact zeros drove R towards 0) the
%   bounds are 0 and Inf; where beta is 0 or Inf its bounds are too.
%
%   Arguments:
%     x          the observations: a real numeric or logical array of any
%                class and shape (sparse too), all finite; every element
%                counts, as x(:).
%     alpha      optional, between 0 and 1; default 0.05 (95 % bounds).
%     censoring  optional logical or 0/1 array of the size of x, true where
%                the observation is censored.  Default: none.
%     freq       optional frequency of each observation, finite and
%                non-negative, of the size of x (a frequency of 0 leaves
%                the observation out; not all 0).  Default: all 1.
%     delta      with 'Resolution': the step of the grid, a positive finite
%                number.  Default: exact values.
%   Columns.  ggdfit(x) fits every element of x together, whatever its shape.
%   With 'Columns', true each column of x (x(:, j), further dimensions
%   folded into the columns, as x(:, :)) is fitted on its own, as normfit
%   fits the columns of a matrix: phat is 2-by-k, phat(:, j) = ggdfit(x(:, j))'
%   bit for bit, and pci 2-by-2-by-k, pci(:, :, j) the bounds of column j;
%   censoring and freq of the size of x go with x column by column.  The
%   columns are fitted in parallel (the environment variable KOLVAR_THREADS
%   threads, else every core).  A row vector is columns of one observation
%   each: pass x(:) to fit it whole.  A refusal names the first refused
%   column; a warning the first column that warns and how many more do.
%   (An option rather than a change of ggdfit(x) for matrices, which has
%   fitted every element since its first version.)
%
%   Location and fixed parameters.  'Location', loc fits p(x - loc) (default
%   0: the zero-centred fit, phat bit for bit as without it); 'Location',
%   'fit' estimates loc by maximum likelihood jointly with R and beta.  A
%   location shifts every observation: cells by it, and a censored value
%   then lies at or beyond x away from loc.  For exact values the estimate
%   comes from coordinate descent between loc (at fixed R the loc that
%   minimizes sum(abs(x - loc).^R), at a sample when R <= 1, where the
%   likelihood has corners there) and (R, beta); for cells and censored
%   values from the profile likelihood in loc.  Its variance is the inverse
%   of the information in loc: observed for R >= 2, expected
%   (n R^2 beta^(2/R) gamma(2 - 1/R) / gamma(1/R)) below, NaN for R <= 1/2,
%   where it is unbounded.  'R', r fixes the exponent and estimates beta
%   (exact values: beta = n / (r sum(abs(x).^r)), for r = 2 n / (2 sum(x.^2)));
%   'Beta', b fixes the rate and estimates R.  A fixed parameter's bounds are
%   its value.  Not with 'Columns'.
%
%   info, a struct: Location (the location given or fitted), LocationCI
%   ([lower; upper], normal: loc -+ z sd; the value twice where given),
%   LocationVar, NumParameters (2; 3 with the location fitted; one less for
%   each fixed parameter), NLogL, LogL = -NLogL, AIC = 2 k + 2 NLogL and
%   BIC = k log(n) + 2 NLogL with k = NumParameters and n the count of
%   observations.  GGDLRTEST tests an exponent against free R.
%
%   Empty alpha, censoring or freq take the defaults.  The name-value pair
%   may also come straight after x: ggdfit(x, 'Resolution', 1).  phat and
%   pci are single when x is single, double otherwise.
%
%   Warnings (the fit still returns):
%     ggdfit:cap    R is at the cap 20 of the search: the likelihood has no
%                   maximum below it, the data are flatter than any density
%                   of the family (uniform data; clipped data not marked as
%                   censored).
%     ggdfit:zeros  exact zeros drove R towards 0, below the smallest trial
%                   exponent 0.05; quantized data need 'Resolution'.
%     ggdfit:fineGrid  the cells of 0 drove R below 0.05: the data lie on a
%                   grid coarser than delta, whose step the message names.
%     ggdfit:higherElsewhere  exact samples: phat is kolvar's root, but the
%                   likelihood is higher at another R of the search.
%     ggdfit:offGrid  with 'Resolution': some observations are not whole
%                   multiples k*delta of it (within 2^-20 of a step, so data
%                   rounded in single precision pass): e.g. odd integers with
%                   delta = 2, or values on no grid; the message counts them.
%                   Values at (k + 1/2)*delta warn too: the cells are centred
%                   on k*delta.  (Not checked with 'Columns', nor with
%                   the location fitted.)
%     ggdfit:offCentre  exact samples far from the location (0 by default):
%                   their mean lies more than 3.48 standard errors from it and
%                   the likelihood-ratio test of it against a fitted location
%                   rejects it at the level 0.0005 (at most 0.001 of centred
%                   samples warn); fit 'Location', 'fit'.
%
%   Errors (each with the identifier shown):
%     ggdfit:Usage          ggdfit needs the observations x.
%     ggdfit:TooManyInputs  more than alpha, censoring and freq before the
%                           option.
%     ggdfit:BadX           x empty, complex, not numeric, or not finite.
%     ggdfit:BadAlpha       alpha not a number between 0 and 1.
%     ggdfit:BadCensoring   censoring not 0/1 or not of the size of x.
%     ggdfit:BadFreq        freq negative, not finite, not of the size of x,
%                           or all 0.
%     ggdfit:BadOption      an option other than 'Resolution' and 'Columns',
%                           no value, or a value of 'Columns' that is not
%                           true or false.
%     ggdfit:BadResolution  delta not a positive finite number.
%     ggdfit:BadLocation    loc not a finite number.
%     ggdfit:BadR, ggdfit:BadBeta  a fixed R or beta not positive and finite.
%     ggdfit:NothingToFit   no observation tells anything of R and beta:
%                           every sample that is not censored 0 or in the
%                           cell of 0.
%     ggdfit:NoModule       the compiled module ggdcore is not on the path.
%     ggdfit:NoMemory       not enough memory for the working arrays.
%
%   Examples:
%     randn('state', 1);                    % in MATLAB: rng(1)
%     x = randn(1e4, 1);
%     [phat, pci] = ggdfit(x)               % R near 2, beta near 0.5
%     % quantized: the 2x2 Haar detail of an image of integers, 10 % zeros
%     im = round(100 + 2 * randn(256));
%     d = im(1:2:end, 1:2:end) - im(2:2:end, 1:2:end) ...
%         - im(1:2:end, 2:2:end) + im(2:2:end, 2:2:end);
%     [R, beta] = kolvar(d(:))              % R = 1.8e-16: collapsed by design
%     ggdfit(d)                             % the same, and warning ggdfit:zeros
%     phat = ggdfit(d, 'Resolution', 1)     % R near 2, beta near 1/32
%     % 16-bit sound clipped at +-32767: the clipped samples are censored
%     s = max(min(round(2e4 * randn(1e5, 1)), 32767), -32767);
%     [R, beta] = kolvar(s)                 % R = 20, the cap
%     phat = ggdfit(s, [], abs(s) == 32767, [], 'Resolution', 1)
%                                           % R near 2, beta near 1.25e-9
%
%     % speech-like Laplace samples about 300: the located fit finds the shift
%     s = 300 + ggdrnd(1, 1 / 40, 5000, 1);
%     [phat, ~, info] = ggdfit(s, [], [], [], 'Location', 'fit')
%                                           % R near 1, info.Location near 300
%
%   See also GGDLRTEST, GGDLIKE, KOLVAR, WKOLVAR, GGDPDF, GGDCDF, GGDINV, GGDRND.
if nargin < 1
  ggd_usage('ggdfit');
end
alpha = [];
rest = varargin;
if ~isempty(rest) && ~ischar(rest{1})
  alpha = rest{1};
  rest = rest(2:end);
end
[rest, columns] = ggd_columns_option(rest);
[rest, options, located] = ggd_fit_options('ggdfit', rest);
[cls, x, censoring, freq, delta] = ggd_observations('ggdfit', x, rest);
if isempty(alpha)
  alpha = 0.05;
elseif ~((isnumeric(alpha) || islogical(alpha)) && isreal(alpha) && isscalar(alpha))
  error('ggdfit:BadAlpha', 'ggdfit: alpha must be a real number between 0 and 1.');
end
alpha = double(full(alpha));
if columns
  if located || nargout > 2
    error('ggdfit:BadOption', ['ggdfit: ''Columns'' fits zero-centred columns with R and ' ...
          'beta free, without ''Location'', ''R'', ''Beta'' and info.']);
  end
  [phat, pci] = fit_columns(cls, x, censoring, freq, delta, alpha);
  return
end

try
  [phat, pci, counts, verdict, loc, text] = ggdcore(15, x, censoring, freq, delta, alpha, ...
                                                    options{:});
catch err
  ggd_module_failure('ggdfit', err);
end
% the core decides every refusal and warning; its words
ggd_refuse('ggdfit', verdict, {x, censoring, freq, delta, alpha, [], options{:}});
% the location's warning first: that of the fit's status comes after it, then the
% grid check's
if verdict(4) ~= 0
  mnemonic = ggdcore(9, 1, verdict(4), [phat(1) counts([1 4 5])]);
  warning(['ggdfit:' char(mnemonic)], 'ggdfit: %s with ''Location'', ''fit''.', char(text));
end
ggd_warn('ggdfit', verdict([1:3 5:7]), [phat(1) counts([1 4 5])], delta);
phat = cast(phat, cls);
pci = cast(pci, cls);
if nargout > 2
  info = struct('Location', cast(loc(1), cls), 'LocationCI', cast(loc([2; 3]), cls), ...
                'LocationVar', cast(loc(4), cls), 'NumParameters', loc(5), ...
                'NLogL', cast(-loc(6), cls), 'LogL', cast(loc(6), cls), ...
                'AIC', cast(loc(7), cls), 'BIC', cast(loc(8), cls));
end
end

function [phat, pci] = fit_columns(cls, x, censoring, freq, delta, alpha)
% Each column of x on its own (ggdcore's op 11).
try
  [phat, pci, counts, verdict] = ggdcore(12, x, censoring, freq, delta, alpha);
catch err
  ggd_module_failure('ggdfit', err);
end
rows = size(x, 1);
refused = find(verdict(1, :) ~= 0, 1);
if ~isempty(refused)
  % the element as x indexes it, in the words of the refused column
  index = verdict(2, refused);
  if index > 0
    index = index + (refused - 1) * rows;
  end
  ggd_refuse('ggdfit', [verdict(1, refused) index], {x, censoring, freq, delta, alpha}, ...
             sprintf('column %d: ', refused));
end
for code = unique(verdict(3, verdict(3, :) ~= 0))
  warned = find(verdict(3, :) == code);
  j = warned(1);
  [mnemonic, text] = ggdcore(9, 1, code, [phat(1, j) counts([1 4 5], j)']);
  more = '';
  if numel(warned) > 1
    more = sprintf(' (and %d more columns)', numel(warned) - 1);
  end
  warning(['ggdfit:' char(mnemonic)], 'ggdfit: column %d%s: %s.', j, more, char(text));
end
phat = cast(phat, cls);
pci = cast(reshape(pci, 2, 2, []), cls);
end

%!test  % phat is the modules' result, bit for bit, in every class of data
%! randn('state', 21); rand('state', 21);
%! x = ggdrnd(1.3, 0.8, 500, 1);
%! [R, beta] = kolvar(x);
%! assert(ggdfit(x), [R beta]);
%! assert(ggdfit(reshape(x, 20, 25)), [R beta]);
%! assert(ggdfit(sparse(x)), [R beta]);
%! im = int16(round(40 * reshape(x, 25, 20)));
%! [R, beta] = kolvar(double(im(:)));
%! assert(ggdfit(im), [R beta]);
%! [R, beta] = kolvar(double(single(x)));
%! assert(ggdfit(single(x)), single([R beta]));
%! assert(class(ggdfit(single(x))), 'single');
%! f = mod(1:500, 4)';
%! [R, beta] = wkolvar(x(f > 0), f(f > 0));
%! assert(ggdfit(x, [], [], f), [R beta]);
%! assert(ggdfit(x, 0.05, zeros(size(x)), f), [R beta]);
%! assert(ggdfit(x, 0.05, false(size(x)), f), [R beta]);

%!test  % a location: shifted draws, the closed form at R = 2, the criteria
%! randn('state', 31); rand('state', 31);
%! x = 300 + ggdrnd(1, 1 / 40, 3000, 1);
%! [phat, pci, info] = ggdfit(x, [], [], [], 'Location', 'fit');
%! assert(abs(info.Location - 300) < 4 * sqrt(info.LocationVar));
%! assert(info.LocationCI(1) < info.Location && info.Location < info.LocationCI(2));
%! assert(info.NumParameters, 3);
%! assert(info.AIC, 2 * 3 + 2 * info.NLogL);
%! assert(info.NLogL, ggdlike([phat info.Location], x), 1e-12 * abs(info.NLogL));
%! [p0, ~, i0] = ggdfit(x - 300, 'Location', 0);
%! [R0, b0] = kolvar(x - 300);
%! assert(p0, [R0 b0]);
%! assert(i0.NumParameters, 2);
%! assert(ggdfit(x, 'Location', 300), p0);
%! y = randn(1001, 1);
%! s = 0;
%! for v = y'
%!   s = s + v * v;
%! end
%! [p2, c2, i2] = ggdfit(y, 'R', 2);
%! assert(p2, [2, 1001 / (2 * s)]);
%! assert(c2(:, 1), [2; 2]);
%! assert(i2.NumParameters, 1);
%! pb = ggdfit(y, 'Beta', 0.5);
%! assert(pb(2), 0.5);
%! assert(abs(pb(1) - 2) < 0.2);

%!test  % off-centre data warn, naming the option; the located fit does not
%! randn('state', 32);
%! x = 300 + randn(500, 1);
%! state = warning('off', 'ggdfit:cap');
%! lastwarn('');
%! ggdfit(x);
%! [msg, id] = lastwarn();
%! lastwarn('');
%! ggdfit(x, 'Location', 'fit');
%! warning(state);
%! assert(id, 'ggdfit:offCentre');
%! assert(~isempty(strfind(msg, '''Location'', ''fit''')));
%! assert(lastwarn(), '');
%!error id=ggdfit:BadLocation ggdfit([1 2 -3], 'Location', Inf)
%!error id=ggdfit:BadR ggdfit([1 2 -3], 'R', -1)
%!error id=ggdfit:BadBeta ggdfit([1 2 -3], 'Beta', 0)
%!error id=ggdfit:BadOption ggdfit([1 2 -3], 'Location', 'mean')
%!error id=ggdfit:BadOption ggdfit([1 2; -3 4], 'Columns', true, 'R', 2)

%!test  % a sample of frequency 0 is left out, even a zero
%! x = [0.5 -1.25 2 0.75 -0.3]';
%! f = [2 1 3 1 2]';
%! [R, beta] = wkolvar(x, f);
%! assert(ggdfit([x; 0; 4], [], [], [f; 0; 0]), [R beta]);

%!test  % intervals: ordered, positive, wider for smaller alpha, from ggdlike's avar
%! randn('state', 4); rand('state', 4);
%! x = ggdrnd(0.8, 2, 1000, 1);
%! [phat, pci] = ggdfit(x);
%! [~, pci99] = ggdfit(x, 0.01);
%! assert(size(pci), [2 2]);
%! assert(all(0 < pci(1, :) & pci(1, :) < phat & phat < pci(2, :)));
%! assert(all(pci99(1, :) < pci(1, :) & pci(2, :) < pci99(2, :)));
%! [~, avar] = ggdlike(phat, x);
%! assert(log(pci(2, :) ./ pci(1, :)), 2 * 1.959963984540054 * sqrt(diag(avar))' ./ phat, 1e-12);
%! % alpha far below what erfcinv reaches: at alpha = 1e-320, z = 38.28722116682778
%! % (mpmath: the upper alpha/2 quantile of the standard normal distribution)
%! [~, tiny] = ggdfit(x, 1e-320);
%! assert(log(tiny(2, :) ./ tiny(1, :)), 2 * 38.28722116682778 * sqrt(diag(avar))' ./ phat, 1e-9);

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
%!warning <resolution> ggdfit([0 0 1 2 -3 0.5]);
%!warning id=ggdfit:cap ggdfit(1:10);
%!warning id=ggdfit:fineGrid ggdfit(round(randn(200, 1)), 'Resolution', 1e-6);
%!warning id=ggdfit:offGrid ggdfit(2 * round(randn(200, 1)) + 1, 'Resolution', 2);
%!warning <the first: 0.5> ggdfit([0.5 1 2 -3 4], 'Resolution', 1);
%!test  % data on the grid of a step that is no double: no warning
%! randn('state', 3);
%! lastwarn('');
%! ggdfit(round(randn(500, 1) / 0.1) * 0.1, 'Resolution', 0.1);
%! assert(lastwarn(), '');
%!warning id=ggdfit:higherElsewhere ggdfit([0.025076405383158668 0.0064177720884973132 -0.0030040996496958463 -0.044842869798514928 0.019067015348779075]);
%!warning <R = 20> ggdfit(1:10);
%!warning <censoring> ggdfit(1:10);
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

%!test  % censoring: clipped normal sound recovers R = 2 and the scale
%! randn('state', 13);
%! s = 2e4 * randn(1e5, 1);
%! clipped = max(min(round(s), 32767), -32767);
%! c = abs(clipped) == 32767;
%! assert(sum(c) > 5000);                       % P(|X| > 1.64 sd) = 10 %
%! [phat, pci] = ggdfit(clipped, [], c, [], 'Resolution', 1);
%! % normal with sd 2e4: R = 2, beta = 1/(2*4e8)
%! assert(pci(1, 1) < 2 && 2 < pci(2, 1));
%! assert(pci(1, 2) < 1.25e-9 && 1.25e-9 < pci(2, 2));
%! % the same samples taken as exact: flatter than any density of the family,
%! % the cap of kolvar, and a warning that names the remedy
%! lastwarn('');
%! evalc('plain = ggdfit(clipped);');   % the warning's text goes to lastwarn
%! [text, id] = lastwarn();
%! assert(plain(1), 20);
%! assert(id, 'ggdfit:cap');
%! assert(~isempty(strfind(text, 'censoring')));

%!test  % uniform quantized data reach the cap
%! rand('state', 12);
%! state = warning('off', 'ggdfit:cap');
%! phat = ggdfit(round(20 * rand(2000, 1) - 10), 'Resolution', 1);
%! warning(state);
%! assert(phat(1), 20);

%!test  % 'Columns': each column is its own fit, bit for bit, of every kind
%! randn('state', 31); rand('state', 31);
%! x = ggdrnd(1.2, 1, 300, 5);
%! c = abs(x) > 1.5;
%! f = mod(reshape(1:1500, 300, 5), 3);
%! q = round(4 * x) / 4;
%! for args = {{x}, {x, 0.01}, {x, [], c}, {x, [], [], f}, {q, 'Resolution', 0.25}, ...
%!             {q, [], c, f, 'Resolution', 0.25}}
%!   a = args{1};
%!   [phat, pci] = ggdfit(a{:}, 'Columns', true);
%!   assert(size(phat), [2 5]);
%!   assert(size(pci), [2 2 5]);
%!   for j = 1:5
%!     one = a;
%!     one{1} = a{1}(:, j);
%!     for k = 3:numel(a)
%!       if isequal(size(a{k}), size(x))
%!         one{k} = a{k}(:, j);
%!       end
%!     end
%!     [p1, c1] = ggdfit(one{:});
%!     assert(phat(:, j), p1');
%!     assert(pci(:, :, j), c1);
%!   end
%! end
%! assert(ggdfit(x, 'Columns', false), ggdfit(x));
%! assert(class(ggdfit(single(x), 'Columns', true)), 'single');
%! assert(size(ggdfit(zeros(3, 0), 'Columns', true)), [2 0]);
%! % further dimensions fold into the columns; KOLVAR_THREADS leaves the bits
%! y = reshape(x, 300, 1, 5);
%! assert(ggdfit(y, 'Columns', true), ggdfit(x, 'Columns', true));
%! old = getenv('KOLVAR_THREADS');
%! setenv('KOLVAR_THREADS', '1');
%! one = ggdfit(x, 'Columns', true);
%! setenv('KOLVAR_THREADS', '3');
%! three = ggdfit(x, 'Columns', true);
%! setenv('KOLVAR_THREADS', old);
%! assert(one, three);
%! assert(one, ggdfit(x, 'Columns', true));
%!warning <ggdfit: column 2 \(and 1 more columns\): .*exact zeros> ggdfit([1.2 0 0; -0.3 0 0; 0.05 0 0; -2.5 0 0; 0.8 0 0; -0.1 0 0; 3.9 1 2; -0.6 -2 3], 'Columns', true);
%!error <ggdfit: column 2: the observations to fit must be finite; leave out NaN and Inf \(x\(5\) = NaN\)> ggdfit([1 2; 3 NaN; 5 6], 'Columns', true)
%!error <ggdfit: column 1: nothing to fit> ggdfit([0 1; 0 2; 0 3], 'Columns', true)
%!error <ggdfit: column 1: x is empty> ggdfit(zeros(0, 2), 'Columns', true)
%!error id=ggdfit:BadFreq ggdfit(ones(3, 2), [], [], ones(2, 3), 'Columns', true)
%!error id=ggdfit:BadOption ggdfit([1 2 3], 'Columns', 2)
%!error id=ggdfit:BadOption ggdfit([1 2 3], 'Columns')

%!error <ggdfit: x is complex> ggdfit([1 2i])
%!error <ggdfit: x is empty> ggdfit([])
%!error <ggdfit: the observations to fit must be finite; leave out NaN and Inf \(x\(2\) = NaN\)> ggdfit([1 NaN 2])
%!error <\(x\(2\) = -Inf\)> ggdfit([1 -Inf 2])
%!error <ggdfit: x must be a real numeric or logical array.> ggdfit({1, 2})
%!error <ggdfit: the censoring marks must have the shape of x> ggdfit([1 2 3], 0.05, [0 1])
%!error <ggdfit: the censoring marks must have the shape of x> ggdfit([1 2 3], 0.05, [0; 1; 0])
%!error <ggdfit: censoring marks are 0 \(exact\) or 1 .*\(censoring\(2\) = 2\)> ggdfit([1 2 3], 0.05, [0 2 0])
%!error <ggdfit: alpha must be a number between 0 and 1.*\(alpha 1.5\)> ggdfit([1 2 3], 1.5)
%!error <ggdfit: the frequencies must have the shape of x> ggdfit([1 2 3], [], [], [1 2])
%!error <ggdfit: frequencies must be finite and non-negative \(freq\(2\) = -2\)> ggdfit([1 2 3], [], [], [1 -2 1])
%!error <ggdfit: frequencies must be finite and non-negative \(freq\(2\) = Inf\)> ggdfit([1 2 3], [], [], [1 Inf 1])
%!error <ggdfit: the weights sum to 0> ggdfit([1 2 3], [], [], [0 0 0])
%!error <ggdfit: nothing to fit> ggdfit(zeros(50, 1))
%!error <ggdfit: unknown option 'Resoluton'> ggdfit([1 2 3], 'Resoluton', 1)
%!error <ggdfit: 'Resolution' needs a value> ggdfit([1 2 3], 'Resolution')
%!error <ggdfit: the resolution must be a positive finite number> ggdfit([1 2 3], 'Resolution', 0)
%!error <ggdfit: nothing to fit> ggdfit([0 0 0.1], 'Resolution', 1)
%!error <ggdfit: nothing to fit> ggdfit([1 2 3], [], [1 1 1])
%!error <ggdfit: too many arguments> ggdfit([1 2 3], 0.05, [], [], 1)
%!error <phat = ggdfit\(x\)> ggdfit()
%!error id=ggdfit:Usage ggdfit()
%!error id=ggdfit:BadX ggdfit('abc')
%!error id=ggdfit:BadResolution ggdfit([1 2 3], 'Resolution', -1)
%!error id=ggdfit:NothingToFit ggdfit(zeros(50, 1))
