function [p, stat] = ggdlrtest(x, R0, varargin)
% GGDLRTEST  Likelihood-ratio test of an exponent of the exponential-power distribution.
%   p = ggdlrtest(x, R0)
%   p = ggdlrtest(x, R0, censoring)
%   p = ggdlrtest(x, R0, censoring, freq)
%   p = ggdlrtest(..., 'Resolution', delta)
%   p = ggdlrtest(..., 'Location', loc)
%   p = ggdlrtest(..., 'Beta', b)
%   [p, stat] = ggdlrtest(...)
%
%   Tests the exponent R = R0 (2: the normal law, 1: the Laplace law)
%   against free R: the observations are fitted by ggdfit twice, with R
%   fixed at R0 and with R free, the location ('Location', a value or
%   'fit'; default 0) and a fixed beta ('Beta') alike in both, and
%
%       stat = 2 * (NLogL at R0 - NLogL of the free fit),
%       p    = P(chi-square with 1 degree of freedom > stat),
%
%   the upper regularized incomplete gamma function Q(1/2, stat/2) of the
%   module's core.  stat is 0 where rounding makes it negative.  The
%   observations and options are those of ggdfit.
%
%   Errors: those of ggdfit, and ggdlrtest:BadR where R0 is not a positive
%   finite number, ggdlrtest:BadOption for 'R' (the hypothesis is R0) or
%   'Columns'.
%
%   Example:
%     randn('state', 1); rand('state', 1);
%     x = ggdrnd(1, 1, 2000, 1);            % Laplace samples
%     ggdlrtest(x, 2)                       % tiny: not normal
%     ggdlrtest(x, 1)                       % not small
%
%   See also GGDFIT, GGDLIKE.
if nargin < 2
  ggd_usage('ggdlrtest');
end
if ~((isnumeric(R0) || islogical(R0)) && isreal(R0) && isscalar(R0))
  error('ggdlrtest:BadR', 'ggdlrtest: R0 must be a real number.');
end
named = find(cellfun(@ischar, varargin), 1);
if ~isempty(named) && any(strcmpi(varargin(named:2:end), 'R'))
  error('ggdlrtest:BadOption', 'ggdlrtest: the exponent tested is R0; ''R'' is no option here.');
end
[rest, options] = ggd_fit_options('ggdlrtest', varargin);
[~, x, censoring, freq, delta] = ggd_observations('ggdlrtest', x, rest);
try
  [result, verdict] = ggdcore(17, x, censoring, freq, delta, 0.05, options{1}, options{3}, ...
                              double(full(R0)));
catch err
  ggd_module_failure('ggdlrtest', err);
end
ggd_refuse('ggdlrtest', verdict, {x, censoring, freq, delta, [], [], options{1}, R0, options{3}});
stat = result(1);
p = result(2);
end

%!test  % Laplace samples: R = 2 rejected, R = 1 not; p from chi-square
%! randn('state', 41); rand('state', 41);
%! x = ggdrnd(1, 1, 2000, 1);
%! [p2, s2] = ggdlrtest(x, 2);
%! assert(p2 < 1e-10);
%! [~, ~, free] = ggdfit(x);
%! [~, ~, fixed] = ggdfit(x, 'R', 2);
%! assert(s2, 2 * (fixed.NLogL - free.NLogL), 1e-9 * s2);
%! assert(p2, erfc(sqrt(s2 / 2)), 1e-12 * p2 + 1e-300);
%! assert(ggdlrtest(x, 1) > 1e-3);
%! assert(ggdlrtest(300 + x, 1, 'Location', 'fit') > 1e-3);
%!test  % normal samples: R = 2 not rejected
%! randn('state', 42); rand('state', 42);
%! assert(ggdlrtest(randn(2000, 1), 2) > 1e-3);
%!error id=ggdlrtest:BadR ggdlrtest([1 2 -3], -2)
%!error id=ggdlrtest:BadOption ggdlrtest([1 2 -3], 2, 'R', 1)
%!error <ggdlrtest: x must be> ggdlrtest({1}, 2)
