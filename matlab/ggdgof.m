function [h, p, stats] = ggdgof(x, varargin)
% GGDGOF  Goodness-of-fit test of the fitted exponential-power distribution.
%   h = ggdgof(x)
%   [h, p, stats] = ggdgof(x, 'Name', value, ...)
%
%   Tests whether x follows the exponential-power density fitted to it by
%   ggdfit (with the same 'Resolution', 'Censoring' and 'Frequency'), by the
%   parametric bootstrap with the parameters re-estimated on each replicate:
%   NumResamples replicates are drawn from the fitted law (on the grid and
%   clipped as the data are), each refitted, and the statistic recomputed;
%   p = (1 + #{T* >= T}) / (NumResamples + 1).  h is 1 where p <= Alpha (the
%   hypothesis that x follows the family is rejected), 0 otherwise.
%
%   Options (name-value pairs, names in any case):
%     'Statistic'     'ad' Anderson-Darling (default for exact values), 'ks'
%                     Kolmogorov-Smirnov, 'cvm' Cramer-von Mises (these of
%                     exact values without censoring), 'chi2' Pearson's
%                     chi-square (default with 'Resolution' or censoring).
%     'NumResamples'  replicates of the bootstrap, default 999; 0 for chi2's
%                     asymptotic p-value alone.
%     'Alpha'         the level of the decision h, default 0.05.
%     'Resolution'    the grid step delta of quantized data (see ggdfit).
%     'Censoring'     logical or 0/1 marks of the censored (clipped) values,
%                     of the size of x; every censored value of a side at
%                     one level.
%     'Frequency'     whole counts of each value, of the size of x.
%     'Seed'          a whole number from 0 to 2^53 seeding the replicates;
%                     default drawn from rand, so that rand's state (rng in
%                     MATLAB) reproduces the test.  The result is the same for
%                     a seed on any count of threads.
%
%   stats: a struct with fields Statistic (the name), Value (T), Phat (the
%   fit [R beta]), NullDistribution (the NumResamples replicates' T*; Inf
%   where a replicate's fit gave no estimate), and for chi2 Bins (after
%   merging), Df (Bins - 3) and Chi2P (the asymptotic p-value; NaN else).
%
%   Statistics, with u(i) = ggdcdf of the sorted x under the fit:
%   KS max(i/n - u(i), u(i) - (i-1)/n); CvM 1/(12n) + sum((u(i) -
%   (2i-1)/(2n)).^2); AD -n - sum((2i-1) .* (log(u(i)) + log(1 -
%   u(n+1-i))))/n, the logarithms of the tails where they are small.  chi2
%   takes the cells of the grid k*delta (runs of empty cells between occupied
%   ones one bin), or without a resolution ceil(2 n^(2/5)) bins of equal
%   probability under the fit; each clipped tail a bin of its own; the bins
%   merged from -Inf up until each expects at least 5 values.  Its
%   chi-square law of Bins - 3 degrees of freedom is asymptotic, and right
%   only for cells of a fixed grid: the bootstrap p is the one to use.  The
%   replicates run in the compiled module ggdcore on KOLVAR_THREADS threads,
%   else every core.
%
%   Errors (identifier: meaning):
%     ggdgof:Usage          no x; the usage is shown.
%     ggdgof:BadOption      an unknown option, or one without a value.
%     ggdgof:BadStatistic   not one of the statistics above, or an EDF
%                           statistic of cells or censored data.
%     ggdgof:BadResamples, ggdgof:BadAlpha, ggdgof:BadSeed
%                           that option out of range.
%     ggdgof:BadX, ggdgof:BadCensoring, ggdgof:BadFreq, ggdgof:BadResolution,
%     ggdgof:NothingToFit   as for ggdfit; frequencies must be whole counts
%                           and censored values at one level a side.
%   Warnings: those of ggdfit (ggdgof:cap, ggdgof:offGrid, ...).
%
%   Example:
%     randn('state', 1); rand('state', 1);
%     x = round(30 * ggdrnd(0.8, 1, 5000, 1));    % a subband-like array
%     [h, p, stats] = ggdgof(x, 'Resolution', 1, 'NumResamples', 199)
%     % 16-bit sound clipped at +-32767: censoring is clipping
%     s = max(min(round(1e4 * ggdrnd(1.5, 1, 5000, 1)), 32767), -32767);
%     [h, p] = ggdgof(s, 'Resolution', 1, 'Censoring', abs(s) == 32767)
%
%   See also GGDFIT, GGDRND, GGDKL.
if nargin < 1
  ggd_usage('ggdgof');
end
o = options(varargin);
args = {o.censoring, o.freq};
if ~isempty(o.resolution)
  args = [args, {'Resolution', o.resolution}];
end
[~, x, censoring, freq, delta] = ggd_observations('ggdgof', x, args);
names = {'ad', 'ks', 'cvm', 'chi2'};
if isempty(o.statistic)
  o.statistic = 'ad';
  if ~isempty(delta) || any(censoring(:) ~= 0)
    o.statistic = 'chi2';
  end
end
code = find(strcmpi(o.statistic, names)) - 1;
try
  [tvals, null, phat, facts, verdict] = ggdcore(19, x, censoring, freq, delta, code, ...
                                                o.resamples, o.seed);
catch err
  ggd_module_failure('ggdgof', err);
end
ggd_refuse('ggdgof', verdict, {x, censoring, freq, delta, 0.05});
ggd_warn('ggdgof', verdict, facts, delta);
p = tvals(2);
if o.resamples == 0
  p = tvals(5);
end
h = double(p <= o.alpha);
stats = struct('Statistic', names{code + 1}, 'Value', tvals(1), 'Phat', phat, ...
               'NullDistribution', null, 'Bins', tvals(3), 'Df', tvals(4), 'Chi2P', tvals(5));
end

function o = options(pairs)
% The name-value pairs, checked; the last of a name counts.
o = struct('statistic', '', 'resamples', 999, 'alpha', 0.05, 'resolution', [], ...
           'censoring', [], 'freq', [], 'seed', []);
for k = 1:2:numel(pairs)
  name = pairs{k};
  if ~ischar(name) || k == numel(pairs)
    if ischar(name)
      error('ggdgof:BadOption', 'ggdgof: option ''%s'' needs a value; help ggdgof lists the options.', name);
    end
    error('ggdgof:BadOption', 'ggdgof: options come as name-value pairs; help ggdgof lists them.');
  end
  v = pairs{k + 1};
  switch lower(name)
    case 'statistic'
      if ~ischar(v) || ~any(strcmpi(v, {'ad', 'ks', 'cvm', 'chi2'}))
        error('ggdgof:BadStatistic', 'ggdgof: ''Statistic'' must be ''ad'', ''ks'', ''cvm'' or ''chi2''.');
      end
      o.statistic = lower(v);
    case 'numresamples'
      if ~whole(v, 1e6)
        error('ggdgof:BadResamples', 'ggdgof: ''NumResamples'' must be a whole number from 0 to 1000000.');
      end
      o.resamples = double(v);
    case 'alpha'
      if ~(isnumeric(v) && isreal(v) && isscalar(v) && v > 0 && v < 1)
        error('ggdgof:BadAlpha', 'ggdgof: ''Alpha'' must be a number between 0 and 1, e.g. 0.05.');
      end
      o.alpha = double(v);
    case 'seed'
      if ~whole(v, 2^53)
        error('ggdgof:BadSeed', 'ggdgof: ''Seed'' must be a whole number from 0 to 2^53.');
      end
      o.seed = double(v);
    case 'resolution'
      o.resolution = v;
    case 'censoring'
      o.censoring = v;
    case 'frequency'
      o.freq = v;
    otherwise
      error('ggdgof:BadOption', 'ggdgof: unknown option ''%s''; help ggdgof lists the options.', name);
  end
end
if isempty(o.seed)
  o.seed = floor(rand() * 2^53);
end
end

function ok = whole(v, most)
ok = isnumeric(v) && isreal(v) && isscalar(v) && v >= 0 && v <= most && v == floor(v);
end

%!test  % under the model the fit passes; the result is the same for a seed
%! rand('state', 2); randn('state', 2);
%! x = ggdrnd(1.3, 1, 300, 1);
%! [h, p, stats] = ggdgof(x, 'NumResamples', 99, 'Seed', 5);
%! assert(strcmp(stats.Statistic, 'ad') && numel(stats.NullDistribution) == 99);
%! assert(p, (1 + sum(stats.NullDistribution >= stats.Value)) / 100);
%! [~, p2] = ggdgof(x, 'NumResamples', 99, 'Seed', 5);
%! assert(p2, p);
%! assert(stats.Phat, ggdfit(x));

%!test  % Student's t of 3 degrees of freedom on a grid of 0.25: rejected
%! rand('state', 3); randn('state', 3);
%! t = randn(3000, 1) ./ sqrt(sum(randn(3000, 3) .^ 2, 2) / 3);
%! [h, p, stats] = ggdgof(round(4 * t) / 4, 'Resolution', 0.25, 'NumResamples', 99, 'Seed', 1);
%! assert(h == 1 && p == 0.01 && stats.Chi2P < 1e-3 && stats.Df == stats.Bins - 3);

%!test  % clipped data: chi2 by default, the clipped tails as bins
%! rand('state', 4); randn('state', 4);
%! s = round(ggdrnd(1, 0.1, 2000, 1));
%! s = max(min(s, 20), -20);
%! [h, p, stats] = ggdgof(s, 'Resolution', 1, 'Censoring', abs(s) == 20, 'NumResamples', 49);
%! assert(strcmp(stats.Statistic, 'chi2') && p > 0 && p <= 1);

%!error <ggdgof: too few arguments> ggdgof()
%!error <ggdgof: unknown option 'Tail'> ggdgof([1 2 3], 'Tail', 1)
%!error <ggdgof: 'Statistic' must be> ggdgof([1 2 3], 'Statistic', 'sw')
%!error <ggdgof: the Kolmogorov-Smirnov> ggdgof([1 2 -3 4], 'Statistic', 'ks', 'Resolution', 1)
%!error <ggdgof: for goodness of fit the frequencies are counts.*freq\(2\)> ggdgof([1 2 -3 4], 'Frequency', [1 0.5 1 1])
%!error id=ggdgof:BadResamples ggdgof([1 2 3], 'NumResamples', -1)
%!warning id=ggdgof:offGrid ggdgof([1 3 -5 7 9 -11], 'Resolution', 2, 'NumResamples', 9);
